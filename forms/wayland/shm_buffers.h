// The window's pixels as the compositor gets them: wl_shm buffers in
// memory-backed files, XRGB8888 as the canvas holds them. A buffer that the
// compositor still reads is never written; each buffer knows which squares of
// the canvas it is behind on, so that bringing it up to date copies only those.
#pragma once

#include <wayland-client.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "forms/pixels/tiles.h"

namespace forms::wayland {

class ShmBuffers {
 public:
  ShmBuffers(wl_shm* shm, wl_display* display);
  ~ShmBuffers();
  ShmBuffers(const ShmBuffers&) = delete;
  ShmBuffers& operator=(const ShmBuffers&) = delete;

  // Buffers of `width` x `height` from now on; those of another size go as
  // soon as the compositor lets them go. A new buffer is black, as the canvas
  // is when it is made, so it is behind only where the canvas changes later.
  void Resize(int width, int height);
  int Width() const { return width_; }
  int Height() const { return height_; }

  struct Pixels {
    std::uint32_t* data;
    int stride;  // in pixels
  };
  // A buffer the compositor does not hold, brought up to date from `source`
  // (rows of `sourceStride` pixels) where it is behind or `changed` says,
  // and taken as the one shown from now on: the others fall behind by
  // `changed`. Waits for the compositor to let one go where it holds all of
  // them, and makes another where it keeps holding them. Null only where the
  // display is lost (the caller reads the display's error).
  wl_buffer* Next(const std::uint32_t* source, int sourceStride, const std::vector<Area>& changed);

  // How many buffers exist (for the tests' look at memory).
  std::size_t Count() const { return buffers_.size(); }

 private:
  struct Buffer;
  static void Released(void* data, wl_buffer* buffer);
  std::unique_ptr<Buffer> Make();

  wl_shm* shm_;
  wl_display* display_;
  int width_ = 0;
  int height_ = 0;
  std::vector<std::unique_ptr<Buffer>> buffers_;
  // Every square that changed since the buffers of this size began: what a
  // buffer made now is behind on.
  Tiles everChanged_;
};

}  // namespace forms::wayland
