// The buffers in memory-backed files, and which of them may be drawn into.
#include "forms/wayland/shm_buffers.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "forms/fatal.h"

namespace forms::wayland {
namespace {

// Two buffers are enough where the compositor lets go of the one it showed
// once it has the next; a third is made only for one that holds both a while.
constexpr std::size_t kMostBuffers = 3;

[[noreturn]] void NoBuffer(const char* call) {
  Die("cannot draw in the window", "%s failed: %s", call, std::strerror(errno));
}

}  // namespace

struct ShmBuffers::Buffer {
  ShmBuffers* owner = nullptr;
  wl_buffer* buffer = nullptr;
  std::uint32_t* pixels = nullptr;
  std::size_t bytes = 0;
  int width = 0;
  int height = 0;
  bool held = false;  // by the compositor, since it was attached
  Tiles behind;       // the squares where it does not hold what the canvas holds

  ~Buffer() {
    if (buffer) wl_buffer_destroy(buffer);
    if (pixels) munmap(pixels, bytes);
  }
};

ShmBuffers::ShmBuffers(wl_shm* shm, wl_display* display) : shm_(shm), display_(display) {}

ShmBuffers::~ShmBuffers() = default;

void ShmBuffers::Resize(int width, int height) {
  if (width == width_ && height == height_) return;
  width_ = width;
  height_ = height;
  everChanged_.Reset(width, height, false);
  // Those the compositor holds go when it lets them go (Released).
  std::erase_if(buffers_, [](const std::unique_ptr<Buffer>& b) { return !b->held; });
}

void ShmBuffers::Released(void* data, wl_buffer*) {
  auto* buffer = static_cast<Buffer*>(data);
  buffer->held = false;
  ShmBuffers& owner = *buffer->owner;
  if (buffer->width != owner.width_ || buffer->height != owner.height_) {
    std::erase_if(owner.buffers_,
                  [&](const std::unique_ptr<Buffer>& b) { return b.get() == buffer; });
  }
}

std::unique_ptr<ShmBuffers::Buffer> ShmBuffers::Make() {
  static const wl_buffer_listener listener = {&ShmBuffers::Released};
  auto made = std::make_unique<Buffer>();
  made->owner = this;
  made->width = width_;
  made->height = height_;
  const int stride = width_ * 4;
  made->bytes = static_cast<std::size_t>(stride) * static_cast<std::size_t>(height_);
  // A file of memory only: nothing of the window is ever written to a disk,
  // and its pages are zero (black) until something is drawn there.
  const int fd = memfd_create("mindpeek-window", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) NoBuffer("memfd_create");
  if (ftruncate(fd, static_cast<off_t>(made->bytes)) != 0) NoBuffer("ftruncate");
  // The compositor maps the file too: it may rely on its size.
  fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL);
  void* mapped = mmap(nullptr, made->bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (mapped == MAP_FAILED) {
    close(fd);
    NoBuffer("mmap");
  }
  made->pixels = static_cast<std::uint32_t*>(mapped);
  wl_shm_pool* pool = wl_shm_create_pool(shm_, fd, static_cast<int32_t>(made->bytes));
  made->buffer =
      wl_shm_pool_create_buffer(pool, 0, width_, height_, stride, WL_SHM_FORMAT_XRGB8888);
  wl_shm_pool_destroy(pool);
  close(fd);
  wl_buffer_add_listener(made->buffer, &listener, made.get());
  made->behind = everChanged_;
  return made;
}

wl_buffer* ShmBuffers::Next(const std::uint32_t* source, int sourceStride,
                            const std::vector<Area>& changed) {
  const auto free = [&]() -> Buffer* {
    for (const auto& b : buffers_) {
      if (!b->held && b->width == width_ && b->height == height_) return b.get();
    }
    return nullptr;
  };
  const auto current = [&] {
    return std::count_if(buffers_.begin(), buffers_.end(), [&](const std::unique_ptr<Buffer>& b) {
      return b->width == width_ && b->height == height_;
    });
  };
  Buffer* target = free();
  if (!target && current() >= 2) {
    // The compositor may let one go as soon as it has taken the last commit.
    if (wl_display_roundtrip(display_) < 0) return nullptr;
    target = free();
  }
  if (!target && static_cast<std::size_t>(current()) < kMostBuffers) {
    buffers_.push_back(Make());
    target = buffers_.back().get();
  }
  while (!target) {
    if (wl_display_dispatch(display_) < 0) return nullptr;
    target = free();
  }

  Tiles copy = target->behind;
  for (const Area& area : changed) copy.Mark(area);
  for (const Area& a : copy.Exact(true)) {
    for (int y = a.y; y < a.y + a.h; ++y) {
      std::memcpy(target->pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                      static_cast<std::size_t>(a.x),
                  source + static_cast<std::size_t>(y) * static_cast<std::size_t>(sourceStride) +
                      static_cast<std::size_t>(a.x),
                  static_cast<std::size_t>(a.w) * 4);
    }
  }
  target->behind.SetAll(false);
  for (const auto& b : buffers_) {
    if (b.get() == target) continue;
    for (const Area& area : changed) b->behind.Mark(area);
  }
  for (const Area& area : changed) everChanged_.Mark(area);
  target->held = true;
  return target->buffer;
}

}  // namespace forms::wayland
