// The compositor's globals, the toplevel and its configures, the seat's
// keyboard and pointer, the presentation of the canvas and the event loop.
//
// Every event the compositor sends is turned into an input of the program's
// own queue as libwayland dispatches it; the handlers run from that queue,
// one at a time and each to its end, and the canvas is shown after each. The
// loop blocks in poll() on the connection, the key repeat's timer and the
// signals' pipe, and only where the queue is empty.
#include "forms/wayland/wayland_backend.h"

#include <linux/input-event-codes.h>
#include <poll.h>
#include <wayland-client.h>
#include <wayland-cursor.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "forms/fatal.h"
#include "forms/termination.h"
#include "forms/wayland/keyboard.h"
#include "forms/wayland/shm_buffers.h"
#include "forms/wayland/wayland_canvas.h"
#include "fractional-scale-v1-client-protocol.h"
#include "viewporter-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace forms::wayland {
namespace {

using Clock = std::chrono::steady_clock;

// How long Show waits for the compositor to make the window full screen (and
// to name its scale) before the first screen is laid out anyway.
constexpr auto kPatience = std::chrono::milliseconds(1000);

// The fractional scale's unit: the compositor names scales in 120ths.
constexpr double kFractionalUnit = 120;

// The cursor theme's size at scale 1 where the session names none.
constexpr int kCursorSize = 24;

struct Output {
  wl_output* output = nullptr;
  std::uint32_t name = 0;
  int width = 0;  // the current mode, in device pixels
  int height = 0;
  int scale = 1;
  int transform = WL_OUTPUT_TRANSFORM_NORMAL;
  // The size a full-screen surface has there, in the compositor's units.
  int LogicalWidth() const { return (transform & 1 ? height : width) / std::max(scale, 1); }
  int LogicalHeight() const { return (transform & 1 ? width : height) / std::max(scale, 1); }
};

struct Input {
  enum class Kind { kKey, kPress, kRelease, kConfigure, kScale } kind;
  Keyboard::Press press{};
  double x = 0;  // surface coordinates
  double y = 0;
};

// What the compositor lost the connection for, in a person's words.
Said LostReason(wl_display* display) {
  const int error = wl_display_get_error(display);
  if (error == EPROTO) {
    const wl_interface* interface = nullptr;
    std::uint32_t id = 0;
    const std::uint32_t code = wl_display_get_protocol_error(display, &interface, &id);
    return Say("the compositor reported a protocol error (%s, error %s)",
               interface ? interface->name : "an unknown object", std::to_string(code));
  }
  if (error == EPIPE || error == ECONNRESET || error == 0) {
    return Say("the connection to the compositor was closed");
  }
  return Say("the connection to the compositor failed: %s", std::strerror(error));
}

template <typename T>
T* Bind(wl_registry* registry, std::uint32_t name, const wl_interface* interface,
        std::uint32_t offered, std::uint32_t wanted) {
  return static_cast<T*>(wl_registry_bind(registry, name, interface, std::min(offered, wanted)));
}

}  // namespace

struct WaylandBackend::Impl {
  wl_display* display = nullptr;
  wl_registry* registry = nullptr;
  wl_compositor* compositor = nullptr;
  wl_shm* shm = nullptr;
  xdg_wm_base* shell = nullptr;
  wl_seat* seat = nullptr;
  wl_keyboard* keyboard = nullptr;
  wl_pointer* pointer = nullptr;
  wp_viewporter* viewporter = nullptr;
  wp_fractional_scale_manager_v1* fractionalManager = nullptr;
  std::vector<Output> outputs;

  wl_surface* surface = nullptr;
  xdg_surface* shellSurface = nullptr;
  xdg_toplevel* toplevel = nullptr;
  wp_viewport* viewport = nullptr;
  wp_fractional_scale_v1* fractional = nullptr;

  // The configure that came last, and the one the window is drawn for.
  struct Configure {
    int width = 0;
    int height = 0;
    bool fullScreen = false;
  };
  Configure pending;
  std::uint32_t pendingSerial = 0;
  bool configured = false;  // a configure came and waits to be acknowledged
  bool everConfigured = false;
  std::vector<wl_output*> entered;
  int preferred120 = 0;  // the fractional scale the compositor prefers, once it says

  // The window as it is drawn: its size in the compositor's units, its
  // device size and scale.
  int surfaceWidth = 0;
  int surfaceHeight = 0;
  int bufferScale = 1;
  bool shown = false;      // Show has settled the size
  bool committed = false;  // a buffer has been shown
  bool wholeDamage = true;

  Keyboard keys;
  std::unique_ptr<WaylandCanvas> canvas;
  // The form's handlers, once Run has them: the least size its screens need.
  FormEvents* events = nullptr;
  std::unique_ptr<ShmBuffers> buffers;
  std::deque<Input> inputs;
  bool closed = false;
  double pointerX = 0;
  double pointerY = 0;

  wl_cursor_theme* cursorTheme = nullptr;
  int cursorScale = 0;
  wl_surface* cursorSurface = nullptr;

  ~Impl() {
    buffers.reset();
    if (cursorSurface) wl_surface_destroy(cursorSurface);
    if (cursorTheme) wl_cursor_theme_destroy(cursorTheme);
    if (fractional) wp_fractional_scale_v1_destroy(fractional);
    if (viewport) wp_viewport_destroy(viewport);
    if (toplevel) xdg_toplevel_destroy(toplevel);
    if (shellSurface) xdg_surface_destroy(shellSurface);
    if (surface) wl_surface_destroy(surface);
    if (keyboard) wl_keyboard_destroy(keyboard);
    if (pointer) wl_pointer_destroy(pointer);
    if (seat) wl_seat_destroy(seat);
    for (const Output& o : outputs) wl_output_destroy(o.output);
    if (fractionalManager) wp_fractional_scale_manager_v1_destroy(fractionalManager);
    if (viewporter) wp_viewporter_destroy(viewporter);
    if (shell) xdg_wm_base_destroy(shell);
    if (shm) wl_shm_destroy(shm);
    if (compositor) wl_compositor_destroy(compositor);
    if (registry) wl_registry_destroy(registry);
    if (display) wl_display_disconnect(display);
  }

  [[noreturn]] void Lost() { Die("display lost", LostReason(display)); }

  // ---- the registry and its globals

  static void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                     std::uint32_t version) {
    auto& self = *static_cast<Impl*>(data);
    const std::string_view is(interface);
    if (is == wl_compositor_interface.name) {
      // Version 4 for damage in buffer pixels.
      self.compositor = Bind<wl_compositor>(registry, name, &wl_compositor_interface, version, 4);
    } else if (is == wl_shm_interface.name) {
      self.shm = Bind<wl_shm>(registry, name, &wl_shm_interface, version, 1);
    } else if (is == xdg_wm_base_interface.name) {
      self.shell = Bind<xdg_wm_base>(registry, name, &xdg_wm_base_interface, version, 2);
      static const xdg_wm_base_listener listener = {&Impl::Ping};
      xdg_wm_base_add_listener(self.shell, &listener, &self);
    } else if (is == wl_seat_interface.name && !self.seat) {
      // Version 5 for the key repeat's rate and the pointer's frames.
      self.seat = Bind<wl_seat>(registry, name, &wl_seat_interface, version, 5);
      static const wl_seat_listener listener = {&Impl::SeatCapabilities, &Impl::SeatName};
      wl_seat_add_listener(self.seat, &listener, &self);
    } else if (is == wl_output_interface.name) {
      Output output;
      output.name = name;
      output.output = Bind<wl_output>(registry, name, &wl_output_interface, version, 2);
      // Bound at version 2, which sends no name and no description.
      static const wl_output_listener listener = {
          &Impl::OutputGeometry, &Impl::OutputMode, &Impl::OutputDone,
          &Impl::OutputScale,    nullptr,           nullptr};
      self.outputs.push_back(output);
      wl_output_add_listener(output.output, &listener, &self);
    } else if (is == wp_viewporter_interface.name) {
      self.viewporter = Bind<wp_viewporter>(registry, name, &wp_viewporter_interface, version, 1);
    } else if (is == wp_fractional_scale_manager_v1_interface.name) {
      self.fractionalManager = Bind<wp_fractional_scale_manager_v1>(
          registry, name, &wp_fractional_scale_manager_v1_interface, version, 1);
    }
  }

  static void GlobalRemove(void* data, wl_registry*, std::uint32_t name) {
    auto& self = *static_cast<Impl*>(data);
    std::erase_if(self.outputs, [&](const Output& o) {
      if (o.name != name) return false;
      std::erase(self.entered, o.output);
      wl_output_destroy(o.output);
      return true;
    });
  }

  static void Ping(void*, xdg_wm_base* shell, std::uint32_t serial) {
    xdg_wm_base_pong(shell, serial);
  }

  Output* OutputOf(wl_output* output) {
    for (Output& o : outputs) {
      if (o.output == output) return &o;
    }
    return nullptr;
  }

  static void OutputGeometry(void* data, wl_output* output, std::int32_t, std::int32_t,
                             std::int32_t, std::int32_t, std::int32_t, const char*, const char*,
                             std::int32_t transform) {
    if (Output* o = static_cast<Impl*>(data)->OutputOf(output)) o->transform = transform;
  }
  static void OutputMode(void* data, wl_output* output, std::uint32_t flags, std::int32_t width,
                         std::int32_t height, std::int32_t) {
    if (!(flags & WL_OUTPUT_MODE_CURRENT)) return;
    if (Output* o = static_cast<Impl*>(data)->OutputOf(output)) {
      o->width = width;
      o->height = height;
    }
  }
  static void OutputScale(void* data, wl_output* output, std::int32_t scale) {
    if (Output* o = static_cast<Impl*>(data)->OutputOf(output)) o->scale = scale;
  }
  // An output's scale that changes under the window draws it anew.
  static void OutputDone(void* data, wl_output* output) {
    auto& self = *static_cast<Impl*>(data);
    if (std::find(self.entered.begin(), self.entered.end(), output) != self.entered.end()) {
      self.inputs.push_back(Input{Input::Kind::kScale});
    }
  }

  // ---- the seat

  static void SeatCapabilities(void* data, wl_seat* seat, std::uint32_t capabilities) {
    auto& self = *static_cast<Impl*>(data);
    if ((capabilities & WL_SEAT_CAPABILITY_KEYBOARD) && !self.keyboard) {
      self.keyboard = wl_seat_get_keyboard(seat);
      static const wl_keyboard_listener listener = {&Impl::KeyMap,       &Impl::KeyEnter,
                                                    &Impl::KeyLeave,     &Impl::Key,
                                                    &Impl::KeyModifiers, &Impl::KeyRepeatInfo};
      wl_keyboard_add_listener(self.keyboard, &listener, &self);
    } else if (!(capabilities & WL_SEAT_CAPABILITY_KEYBOARD) && self.keyboard) {
      wl_keyboard_destroy(self.keyboard);
      self.keyboard = nullptr;
      self.keys.Leave();
    }
    if ((capabilities & WL_SEAT_CAPABILITY_POINTER) && !self.pointer) {
      self.pointer = wl_seat_get_pointer(seat);
      static const wl_pointer_listener listener = {
          &Impl::PointerEnter,        &Impl::PointerLeave,
          &Impl::PointerMotion,       &Impl::PointerButton,
          &Impl::PointerAxis,         &Impl::PointerFrame,
          &Impl::PointerAxisSource,   &Impl::PointerAxisStop,
          &Impl::PointerAxisDiscrete, nullptr};  // version 5 sends no high-resolution wheel
      wl_pointer_add_listener(self.pointer, &listener, &self);
    } else if (!(capabilities & WL_SEAT_CAPABILITY_POINTER) && self.pointer) {
      wl_pointer_destroy(self.pointer);
      self.pointer = nullptr;
    }
  }
  static void SeatName(void*, wl_seat*, const char*) {}

  static void KeyMap(void* data, wl_keyboard*, std::uint32_t format, std::int32_t fd,
                     std::uint32_t size) {
    static_cast<Impl*>(data)->keys.Keymap(format, fd, size);
  }
  // The keys already down as the window gets the focus were pressed for
  // another window: none is a press here.
  static void KeyEnter(void*, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) {}
  static void KeyLeave(void* data, wl_keyboard*, std::uint32_t, wl_surface*) {
    static_cast<Impl*>(data)->keys.Leave();
  }
  static void Key(void* data, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t key,
                  std::uint32_t state) {
    auto& self = *static_cast<Impl*>(data);
    if (state == WL_KEYBOARD_KEY_STATE_PRESSED) {
      if (const auto press = self.keys.Down(key)) {
        self.inputs.push_back(Input{Input::Kind::kKey, *press});
      }
    } else {
      self.keys.Up(key);
    }
  }
  static void KeyModifiers(void* data, wl_keyboard*, std::uint32_t, std::uint32_t depressed,
                           std::uint32_t latched, std::uint32_t locked, std::uint32_t group) {
    static_cast<Impl*>(data)->keys.Modifiers(depressed, latched, locked, group);
  }
  static void KeyRepeatInfo(void* data, wl_keyboard*, std::int32_t rate, std::int32_t delay) {
    static_cast<Impl*>(data)->keys.RepeatInfo(rate, delay);
  }

  static void PointerEnter(void* data, wl_pointer* pointer, std::uint32_t serial, wl_surface*,
                           wl_fixed_t x, wl_fixed_t y) {
    auto& self = *static_cast<Impl*>(data);
    self.pointerX = wl_fixed_to_double(x);
    self.pointerY = wl_fixed_to_double(y);
    self.ShowCursor(pointer, serial);
  }
  static void PointerLeave(void*, wl_pointer*, std::uint32_t, wl_surface*) {}
  static void PointerMotion(void* data, wl_pointer*, std::uint32_t, wl_fixed_t x, wl_fixed_t y) {
    auto& self = *static_cast<Impl*>(data);
    self.pointerX = wl_fixed_to_double(x);
    self.pointerY = wl_fixed_to_double(y);
  }
  static void PointerButton(void* data, wl_pointer*, std::uint32_t, std::uint32_t,
                            std::uint32_t button, std::uint32_t state) {
    auto& self = *static_cast<Impl*>(data);
    if (button != BTN_LEFT) return;
    const auto kind =
        state == WL_POINTER_BUTTON_STATE_PRESSED ? Input::Kind::kPress : Input::Kind::kRelease;
    self.inputs.push_back(Input{kind, {}, self.pointerX, self.pointerY});
  }
  static void PointerAxis(void*, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {}
  static void PointerFrame(void*, wl_pointer*) {}
  static void PointerAxisSource(void*, wl_pointer*, std::uint32_t) {}
  static void PointerAxisStop(void*, wl_pointer*, std::uint32_t, std::uint32_t) {}
  static void PointerAxisDiscrete(void*, wl_pointer*, std::uint32_t, std::int32_t) {}

  // The theme's arrow while the pointer is over the window, at the output's
  // whole-number scale (the theme is read the first time it is needed).
  void ShowCursor(wl_pointer* on, std::uint32_t serial) {
    const int scale = std::max(1, static_cast<int>(std::ceil(canvas->Scale().Factor())));
    if (!cursorTheme || scale != cursorScale) {
      if (cursorTheme) wl_cursor_theme_destroy(cursorTheme);
      int size = kCursorSize;
      if (const char* named = std::getenv("XCURSOR_SIZE")) {
        const int asked = std::atoi(named);
        if (asked > 0 && asked <= 256) size = asked;
      }
      cursorTheme = wl_cursor_theme_load(std::getenv("XCURSOR_THEME"), size * scale, shm);
      cursorScale = scale;
    }
    wl_cursor* cursor = nullptr;
    for (const char* name : {"default", "left_ptr"}) {
      if (cursorTheme && !cursor) cursor = wl_cursor_theme_get_cursor(cursorTheme, name);
    }
    if (!cursor || cursor->image_count == 0) return;
    wl_cursor_image* image = cursor->images[0];
    wl_buffer* buffer = wl_cursor_image_get_buffer(image);
    if (!buffer) return;
    if (!cursorSurface) cursorSurface = wl_compositor_create_surface(compositor);
    wl_surface_set_buffer_scale(cursorSurface, scale);
    wl_surface_attach(cursorSurface, buffer, 0, 0);
    wl_surface_damage(cursorSurface, 0, 0, static_cast<std::int32_t>(image->width),
                      static_cast<std::int32_t>(image->height));
    wl_surface_commit(cursorSurface);
    wl_pointer_set_cursor(on, serial, cursorSurface,
                          static_cast<std::int32_t>(image->hotspot_x) / scale,
                          static_cast<std::int32_t>(image->hotspot_y) / scale);
  }

  // ---- the window

  static void SurfaceEnter(void* data, wl_surface*, wl_output* output) {
    auto& self = *static_cast<Impl*>(data);
    self.entered.push_back(output);
    self.inputs.push_back(Input{Input::Kind::kScale});
  }
  static void SurfaceLeave(void* data, wl_surface*, wl_output* output) {
    auto& self = *static_cast<Impl*>(data);
    if (auto at = std::find(self.entered.begin(), self.entered.end(), output);
        at != self.entered.end()) {
      self.entered.erase(at);
    }
    self.inputs.push_back(Input{Input::Kind::kScale});
  }

  static void ShellConfigure(void* data, xdg_surface*, std::uint32_t serial) {
    auto& self = *static_cast<Impl*>(data);
    self.pendingSerial = serial;
    self.configured = true;
    self.everConfigured = true;
    self.inputs.push_back(Input{Input::Kind::kConfigure});
  }
  static void ToplevelConfigure(void* data, xdg_toplevel*, std::int32_t width, std::int32_t height,
                                wl_array* states) {
    auto& self = *static_cast<Impl*>(data);
    self.pending.width = width;
    self.pending.height = height;
    self.pending.fullScreen = false;
    const auto* state = static_cast<const std::uint32_t*>(states->data);
    for (std::size_t i = 0; i < states->size / sizeof *state; ++i) {
      if (state[i] == XDG_TOPLEVEL_STATE_FULLSCREEN) self.pending.fullScreen = true;
    }
  }
  static void ToplevelClose(void* data, xdg_toplevel*) { static_cast<Impl*>(data)->closed = true; }

  static void PreferredScale(void* data, wp_fractional_scale_v1*, std::uint32_t scale) {
    auto& self = *static_cast<Impl*>(data);
    self.preferred120 = static_cast<int>(scale);
    self.inputs.push_back(Input{Input::Kind::kScale});
  }

  // The output the window is on: one it has entered, else the one whose size
  // a full-screen window has, else the first.
  const Output* WindowOutput(int width, int height) const {
    const Output* chosen = nullptr;
    for (const Output& o : outputs) {
      if (std::find(entered.begin(), entered.end(), o.output) == entered.end()) continue;
      if (!chosen || o.scale > chosen->scale) chosen = &o;
    }
    if (chosen) return chosen;
    for (const Output& o : outputs) {
      if (o.LogicalWidth() == width && o.LogicalHeight() == height) {
        if (!chosen || o.scale > chosen->scale) chosen = &o;
      }
    }
    if (chosen) return chosen;
    return outputs.empty() ? nullptr : &outputs.front();
  }

  // Takes the size the last configure gave (its output's where it gave
  // none) and the scale of now; true where either changed.
  bool Settle() {
    int width = pending.width, height = pending.height;
    const Output* output = WindowOutput(width, height);
    if (width <= 0 || height <= 0) {
      width = output && output->LogicalWidth() > 0 ? output->LogicalWidth() : 1024;
      height = output && output->LogicalHeight() > 0 ? output->LogicalHeight() : 768;
    }
    double factor = 1;
    int scale = 1;
    if (viewport && preferred120 > 0) {
      factor = preferred120 / kFractionalUnit;
    } else {
      scale = output ? std::max(output->scale, 1) : 1;
      factor = scale;
    }
    // Buffers of the surface's size times the scale, rounded half away from
    // zero as the fractional scale asks.
    const int deviceWidth = static_cast<int>(std::lround(width * factor));
    const int deviceHeight = static_cast<int>(std::lround(height * factor));
    // The screens are drawn at the output's scale where they fit at it, else
    // at the largest lower one at which they do (never below 1 by that).
    const DeviceScale kept = canvas->Scale();
    const DeviceScale fitted =
        FitScale(DeviceScale(factor), deviceWidth, deviceHeight, [&](const DeviceScale& candidate) {
          canvas->MeasureAt(candidate);
          return events ? events->LeastClientSize() : ClientSize{};
        });
    canvas->MeasureAt(kept);
    const bool changed = !shown || width != surfaceWidth || height != surfaceHeight ||
                         scale != bufferScale || fitted.Factor() != kept.Factor() ||
                         deviceWidth != canvas->DeviceWidth() ||
                         deviceHeight != canvas->DeviceHeight();
    surfaceWidth = width;
    surfaceHeight = height;
    bufferScale = scale;
    if (!changed) return false;
    canvas->Resize(deviceWidth, deviceHeight, fitted);
    buffers->Resize(deviceWidth, deviceHeight);
    wholeDamage = true;
    return true;
  }

  // The compositor applies an acknowledged configure at the next commit, and
  // may hold back the output's next frames until it comes.
  void Acknowledge() {
    if (!configured) return;
    xdg_surface_ack_configure(shellSurface, pendingSerial);
    configured = false;
    acknowledged = true;
  }
  bool acknowledged = false;  // and not committed since

  // The canvas's changes to the compositor: one buffer it does not hold,
  // brought up to date, attached with the changed rectangles as its damage,
  // and committed.
  void Present() {
    if (!shown) return;
    WaylandCanvas::Changes changes = canvas->TakeChanges();
    if (committed && changes.changed.empty() && !wholeDamage) {
      if (acknowledged) wl_surface_commit(surface);
      acknowledged = false;
      return;
    }
    wl_buffer* buffer = buffers->Next(changes.pixels, changes.stride, changes.changed);
    if (!buffer) Lost();
    wl_surface_attach(surface, buffer, 0, 0);
    if (viewport) {
      wp_viewport_set_destination(viewport, bufferScale == 1 ? surfaceWidth : -1,
                                  bufferScale == 1 ? surfaceHeight : -1);
    }
    wl_surface_set_buffer_scale(surface, bufferScale);
    if (wholeDamage) {
      wl_surface_damage_buffer(surface, 0, 0, INT32_MAX, INT32_MAX);
    } else {
      for (const Area& a : changes.changed) wl_surface_damage_buffer(surface, a.x, a.y, a.w, a.h);
    }
    wl_surface_commit(surface);
    committed = true;
    wholeDamage = false;
    acknowledged = false;
  }

  // Sends what waits to be sent, waiting while the connection is full.
  void Flush() {
    while (wl_display_flush(display) < 0) {
      if (errno != EAGAIN) Lost();
      pollfd out{wl_display_get_fd(display), POLLOUT, 0};
      if (poll(&out, 1, -1) < 0 && errno != EINTR) Lost();
    }
  }

  // Reads the compositor's events into the queue, waiting for them at most
  // `timeoutMs` (-1: until one comes, a repeat is due or a signal asks the
  // end) where none has been read yet. False where the wait ran out with
  // nothing read.
  bool Pump(int timeoutMs) {
    const std::size_t queued = inputs.size();
    while (wl_display_prepare_read(display) != 0) {
      if (wl_display_dispatch_pending(display) < 0) Lost();
    }
    if (inputs.size() != queued || closed) {
      wl_display_cancel_read(display);
      return true;
    }
    Flush();
    pollfd fds[3] = {{wl_display_get_fd(display), POLLIN, 0},
                     {keys.RepeatFd(), POLLIN, 0},
                     {WakeFd(), POLLIN, 0}};
    const int ready = poll(fds, 3, timeoutMs);
    if (ready < 0 && errno != EINTR) {
      wl_display_cancel_read(display);
      Die("lost the event queue", "waiting for the compositor's events failed: %s",
          std::strerror(errno));
    }
    if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
      if (wl_display_read_events(display) < 0) Lost();
    } else {
      wl_display_cancel_read(display);
    }
    if (wl_display_dispatch_pending(display) < 0) Lost();
    if (ready > 0 && (fds[2].revents & POLLIN)) DrainWakes();
    if (ready > 0 && (fds[1].revents & POLLIN)) {
      Keyboard::Press press{};
      for (int n = keys.TakeRepeats(press); n > 0; --n) {
        inputs.push_back(Input{Input::Kind::kKey, press});
      }
    }
    return ready > 0;
  }
};

std::unique_ptr<WaylandBackend> WaylandBackend::Connect(const WindowOptions& options) {
  // First of all: a start that is slow to find a face or the compositor
  // still ends at once when asked to.
  CatchTermination();
  wl_display* display = wl_display_connect(nullptr);
  if (!display) return nullptr;
  auto impl = std::make_unique<Impl>();
  impl->display = display;
  impl->registry = wl_display_get_registry(display);
  static const wl_registry_listener registry = {&Impl::Global, &Impl::GlobalRemove};
  wl_registry_add_listener(impl->registry, &registry, impl.get());
  if (wl_display_roundtrip(display) < 0) impl->Lost();
  const char* name = std::getenv("WAYLAND_DISPLAY");
  for (const auto& [global, what] :
       {std::pair<const void*, const char*>{impl->compositor, "wl_compositor"},
        {impl->shm, "wl_shm (shared memory)"},
        {impl->shell, "xdg_wm_base (the xdg-shell)"}}) {
    if (!global) {
      Die("cannot create the window", "the compositor %s offers no %s", name ? name : "", what);
    }
  }

  // The toplevel, asked full screen on whichever output the compositor puts
  // it, before the face is looked for: the compositor works on it meanwhile.
  impl->surface = wl_compositor_create_surface(impl->compositor);
  static const wl_surface_listener surfaceListener = {&Impl::SurfaceEnter, &Impl::SurfaceLeave};
  wl_surface_add_listener(impl->surface, &surfaceListener, impl.get());
  if (impl->viewporter && impl->fractionalManager) {
    impl->viewport = wp_viewporter_get_viewport(impl->viewporter, impl->surface);
    impl->fractional =
        wp_fractional_scale_manager_v1_get_fractional_scale(impl->fractionalManager, impl->surface);
    static const wp_fractional_scale_v1_listener listener = {&Impl::PreferredScale};
    wp_fractional_scale_v1_add_listener(impl->fractional, &listener, impl.get());
  }
  impl->shellSurface = xdg_wm_base_get_xdg_surface(impl->shell, impl->surface);
  static const xdg_surface_listener shellListener = {&Impl::ShellConfigure};
  xdg_surface_add_listener(impl->shellSurface, &shellListener, impl.get());
  impl->toplevel = xdg_surface_get_toplevel(impl->shellSurface);
  // Bound at version 2, which sends neither bounds nor capabilities.
  static const xdg_toplevel_listener toplevelListener = {&Impl::ToplevelConfigure,
                                                         &Impl::ToplevelClose, nullptr, nullptr};
  xdg_toplevel_add_listener(impl->toplevel, &toplevelListener, impl.get());
  xdg_toplevel_set_title(impl->toplevel, options.caption);
  xdg_toplevel_set_app_id(impl->toplevel, options.appId);
  xdg_toplevel_set_fullscreen(impl->toplevel, nullptr);
  wl_surface_commit(impl->surface);
  impl->Flush();

  impl->buffers = std::make_unique<ShmBuffers>(impl->shm, display);
  return std::unique_ptr<WaylandBackend>(new WaylandBackend(std::move(impl)));
}

WaylandBackend::WaylandBackend(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {
  impl_->canvas = std::make_unique<WaylandCanvas>(target_, scale_);
}

WaylandBackend::~WaylandBackend() = default;

void WaylandBackend::Show() {
  Impl& self = *impl_;
  if (self.shown) return;
  // The first screen is laid out for the full-screen size at the scale of
  // the output it is on; a compositor that gives neither within the
  // patience gets the size and scale it gave by then.
  const auto deadline = Clock::now() + kPatience;
  const auto awaitUntil = [&](const auto& done) {
    while (!done() && !self.closed && !TerminationAsked()) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) return;
      // What arrives meanwhile stays queued, in order, for Run.
      self.Pump(static_cast<int>(left.count()) + 1);
    }
  };
  const auto fullScreen = [&] {
    return self.everConfigured && self.pending.fullScreen && self.pending.width > 0 &&
           self.pending.height > 0;
  };
  awaitUntil([&] { return self.everConfigured; });
  // The first configure must be acknowledged before a buffer is attached,
  // and one always comes.
  while (!self.everConfigured && !self.closed && !TerminationAsked()) self.Pump(-1);
  self.Acknowledge();
  if (!fullScreen()) {
    // A compositor may keep the full-screen state for when the surface is
    // first shown (sway does), and then put it on any of its outputs: a
    // black pixel shows it, which the full screen then replaces.
    self.buffers->Resize(1, 1);
    wl_surface_attach(self.surface, self.buffers->Next(nullptr, 0, {}), 0, 0);
    wl_surface_commit(self.surface);
  }
  // Not until the output says it holds the window, though: sway says so only
  // once the window has drawn itself at the full-screen size, or after a
  // fifth of a second. The output whose size the window got is the one.
  awaitUntil([&] { return fullScreen() && (!self.fractional || self.preferred120 > 0); });
  self.Acknowledge();
  self.Settle();
  self.shown = true;
  // The configures and scales that came so far are this size's.
  std::erase_if(self.inputs, [](const Input& input) {
    return input.kind == Input::Kind::kConfigure || input.kind == Input::Kind::kScale;
  });
}

void WaylandBackend::AddPicture(const Image& image) {
  impl_->canvas->AddPicture(image);
}
void WaylandBackend::PlacePicture(int id, int left, int top, bool visible) {
  impl_->canvas->PlacePicture(id, left, top, visible);
}

void WaylandBackend::Present() {
  impl_->Present();
  impl_->Flush();
}

void WaylandBackend::Sync() {
  if (wl_display_roundtrip(impl_->display) < 0) impl_->Lost();
}

int WaylandBackend::Run(Form& form, FormEvents& events) {
  Impl& self = *impl_;
  self.events = &events;
  form.RaiseLoad(events);
  // A form that never showed its window is shown now, as it ends.
  if (!self.shown) Show();
  self.Present();
  // The first screen is on its way: now the pictures' pixels, which no
  // screen before the first input shows.
  form.HandPictures();
  // Events come in surface coordinates; the canvas has device pixels, of
  // which the screens' logical pixels are s.
  const auto logicalX = [&](double x) {
    return self.canvas->Scale().ToLogical(x * self.canvas->DeviceWidth() /
                                          std::max(self.surfaceWidth, 1));
  };
  const auto logicalY = [&](double y) {
    return self.canvas->Scale().ToLogical(y * self.canvas->DeviceHeight() /
                                          std::max(self.surfaceHeight, 1));
  };
  while (!form.Ended()) {
    if (TerminationAsked() || self.closed) return 0;
    if (self.inputs.empty()) {
      self.Pump(-1);
      continue;
    }
    const Input input = self.inputs.front();
    self.inputs.pop_front();
    switch (input.kind) {
      case Input::Kind::kKey:
        form.RaiseKeyDown(events, input.press.key, input.press.shift);
        break;
      case Input::Kind::kPress:
        form.RaiseMouseDown(logicalX(input.x), logicalY(input.y));
        break;
      case Input::Kind::kRelease:
        form.RaiseMouseUp(events, logicalX(input.x), logicalY(input.y));
        break;
      case Input::Kind::kConfigure:
      case Input::Kind::kScale:
        self.Acknowledge();
        if (self.Settle()) form.RaiseResize(events);
        break;
    }
    self.Present();
  }
  self.Flush();
  return 0;
}

}  // namespace forms::wayland
