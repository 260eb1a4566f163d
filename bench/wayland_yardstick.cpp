// The floor for a Wayland window's start-up and memory: a bare client on
// libwayland-client and the xdg-shell, full screen on whichever output the
// compositor chooses, showing one black XRGB8888 wl_shm buffer in a
// memory-backed file at the output's scale, then waiting for the compositor's
// events until it is ended. Nothing of the program is linked in.
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "xdg-shell-client-protocol.h"

namespace {

// The state that the listener callbacks share: main() passes its one Client as the user data of
// each listener that needs it. The registry fills in the globals, the output its mode and scale,
// and the toplevel the wanted size, which Configure then turns into a buffer.
struct Client {
  wl_compositor* compositor = nullptr;
  wl_shm* shm = nullptr;
  xdg_wm_base* shell = nullptr;
  wl_output* output = nullptr;
  int outputWidth = 0, outputHeight = 0, scale = 1;
  wl_surface* surface = nullptr;
  xdg_surface* shellSurface = nullptr;
  int width = 0, height = 0;  // the last configure's
  // Size of the buffer last committed, in surface units like width and height; zero until the
  // first one.
  int shownWidth = 0, shownHeight = 0;
  wl_buffer* buffer = nullptr;
};

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "wayland_yardstick: %s\n", what);
  std::exit(1);
}

// A compositor may treat a client that leaves its pings unanswered as hung.
void Ping(void*, xdg_wm_base* shell, uint32_t serial) {
  xdg_wm_base_pong(shell, serial);
}
const xdg_wm_base_listener kShell = {Ping};

void Geometry(void*, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*,
              const char*, int32_t) {}
void Mode(void* data, wl_output*, uint32_t flags, int32_t w, int32_t h, int32_t) {
  auto* c = static_cast<Client*>(data);
  // An output may announce several modes, and only the current one gives the size in use.
  if (flags & WL_OUTPUT_MODE_CURRENT) c->outputWidth = w, c->outputHeight = h;
}
void Done(void*, wl_output*) {}
void Scale(void* data, wl_output*, int32_t scale) {
  static_cast<Client*>(data)->scale = scale;
}
// The last two events, name and description, came with version 4 of wl_output; it is bound at 2,
// so their null handlers are never called.
const wl_output_listener kOutput = {Geometry, Mode, Done, Scale, nullptr, nullptr};

void Global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
  auto* c = static_cast<Client*>(data);
  const std::string_view is(interface);
  if (is == wl_compositor_interface.name) {
    // Version 4 is the first with wl_surface_damage_buffer, which Configure uses.
    c->compositor =
        static_cast<wl_compositor*>(wl_registry_bind(registry, name, &wl_compositor_interface, 4));
  } else if (is == wl_shm_interface.name) {
    c->shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
  } else if (is == xdg_wm_base_interface.name) {
    c->shell =
        static_cast<xdg_wm_base*>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
    xdg_wm_base_add_listener(c->shell, &kShell, c);
  } else if (is == wl_output_interface.name && !c->output) {
    c->output = static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, 2));
    wl_output_add_listener(c->output, &kOutput, c);
  }
}
void GlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistry = {Global, GlobalRemove};

// Only keeps the size: the xdg_surface configure that follows closes the sequence and applies it.
// Zero leaves the choice to the client.
void ToplevelConfigure(void* data, xdg_toplevel*, int32_t w, int32_t h, wl_array*) {
  auto* c = static_cast<Client*>(data);
  c->width = w;
  c->height = h;
}
void Close(void*, xdg_toplevel*) {
  std::exit(0);
}
const xdg_toplevel_listener kToplevel = {ToplevelConfigure, Close, nullptr, nullptr};

// Each configure of a new size gets a black buffer of that size, filled by
// hand as a client that draws would fill it.
void Configure(void* data, xdg_surface* surface, uint32_t serial) {
  auto* c = static_cast<Client*>(data);
  xdg_surface_ack_configure(surface, serial);
  // The mode is in physical pixels, the surface in scaled units: 3840 at scale 2 gives w = 1920,
  // and pw below is 3840 again.
  const int w = c->width > 0 ? c->width : c->outputWidth / c->scale;
  const int h = c->height > 0 ? c->height : c->outputHeight / c->scale;
  if (w == c->shownWidth && h == c->shownHeight) {
    // The acknowledgement takes effect with a commit, so one is due even though the buffer stays.
    wl_surface_commit(c->surface);
    return;
  }
  if (c->buffer) wl_buffer_destroy(c->buffer);
  const int pw = w * c->scale, ph = h * c->scale, stride = pw * 4;
  const size_t bytes = static_cast<size_t>(stride) * static_cast<size_t>(ph);
  const int fd = memfd_create("yardstick", MFD_CLOEXEC);
  if (fd < 0 || ftruncate(fd, static_cast<off_t>(bytes)) != 0) Fail("no memory file");
  void* pixels = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (pixels == MAP_FAILED) Fail("no mapping");
  // A new memory file already reads as zeros; writing them makes its pages resident, so they count
  // as memory in use.
  std::memset(pixels, 0, bytes);
  wl_shm_pool* pool = wl_shm_create_pool(c->shm, fd, static_cast<int32_t>(bytes));
  c->buffer = wl_shm_pool_create_buffer(pool, 0, pw, ph, stride, WL_SHM_FORMAT_XRGB8888);
  // The buffer keeps the pool's memory alive, and libwayland duplicated the descriptor when the
  // request was made, so both can go here.
  wl_shm_pool_destroy(pool);
  close(fd);
  wl_surface_set_buffer_scale(c->surface, c->scale);
  wl_surface_attach(c->surface, c->buffer, 0, 0);
  // Damage is given in buffer pixels, hence pw and ph rather than w and h.
  wl_surface_damage_buffer(c->surface, 0, 0, pw, ph);
  wl_surface_commit(c->surface);
  c->shownWidth = w;
  c->shownHeight = h;
}
const xdg_surface_listener kShellSurface = {Configure};

}  // namespace

int main() {
  wl_display* display = wl_display_connect(nullptr);
  if (!display) Fail("no compositor");
  Client c;
  wl_registry_add_listener(wl_display_get_registry(display), &kRegistry, &c);
  wl_display_roundtrip(display);
  if (!c.compositor || !c.shm || !c.shell || !c.output) Fail("a global is missing");
  // The first round trip announces the globals and binds them; the output's mode and scale answer
  // that bind, so they need a second.
  wl_display_roundtrip(display);
  // Configure divides by the scale.
  c.scale = std::max(c.scale, 1);
  c.surface = wl_compositor_create_surface(c.compositor);
  c.shellSurface = xdg_wm_base_get_xdg_surface(c.shell, c.surface);
  xdg_surface_add_listener(c.shellSurface, &kShellSurface, &c);
  xdg_toplevel* toplevel = xdg_surface_get_toplevel(c.shellSurface);
  xdg_toplevel_add_listener(toplevel, &kToplevel, &c);
  xdg_toplevel_set_title(toplevel, "Yardstick");
  xdg_toplevel_set_fullscreen(toplevel, nullptr);
  // A commit without a buffer asks for the first configure; xdg-shell forbids attaching a buffer
  // before that is acknowledged.
  wl_surface_commit(c.surface);
  // Blocks until events come and ends on a connection error; a close request exits from its own
  // handler.
  while (wl_display_dispatch(display) >= 0) {
  }
  return 0;
}
