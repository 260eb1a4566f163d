// A private X server for the tests and the benchmarks (Xvfb of its own, on a
// display number it picks itself), what is read from its screen, and what its
// windows say of themselves (their properties, which are viewable).
#pragma once

#include <X11/Xlib.h>
#include <sys/types.h>

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace e2e {

inline constexpr int kScreenWidth = 1280;
inline constexpr int kScreenHeight = 800;

struct Rgb {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  friend constexpr bool operator==(Rgb, Rgb) = default;
};

// Readable in test messages.
inline void PrintTo(Rgb p, std::ostream* out) {
  *out << "RGB(" << int{p.r} << ", " << int{p.g} << ", " << int{p.b} << ")";
}

inline constexpr Rgb kBlack{0, 0, 0};
inline constexpr Rgb kWhite{255, 255, 255};

struct Rect {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
  int Right() const { return x + w; }
  int Bottom() const { return y + h; }
  bool Contains(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
  friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

inline void PrintTo(const Rect& r, std::ostream* out) {
  *out << "(" << r.x << ", " << r.y << ") " << r.w << " x " << r.h;
}

// Pixels of a part of the screen, row by row; `area` is where they lie on the
// screen.
struct Shot {
  Rect area;
  std::vector<Rgb> pixels;
  // How many bits of red, green and blue the screen it came from holds, 8 at
  // most: a screen of 16 bits holds 5, 6 and 5.
  std::array<int, 3> bits{8, 8, 8};
  Rgb At(int x, int y) const {
    return pixels[static_cast<std::size_t>((y - area.y) * area.w + (x - area.x))];
  }
  // `colour` as that screen shows it: the top bits of each channel, read
  // back as every pixel of a shot is.
  Rgb Shown(Rgb colour) const;
};

// How two screenshots of the same area differ: how many pixels and where.
struct Difference {
  long pixels = 0;
  Rect bounds;
};
Difference Compare(const Shot& a, const Shot& b);
std::string Describe(const Difference& d);

// How a private X server is started: Xvfb of the screen size with 24 bits of
// colour, open to every local client, unless a test asks otherwise; or
// another server's command line, which must take "-displayfd 3" (e.g. Xorg
// with the dummy driver, for several monitors).
struct ServerOptions {
  int depth = 24;
  // Where set, the server only lets in clients that know this cookie
  // (MIT-MAGIC-COOKIE-1, 16 bytes), read from the file `authority`, which the
  // caller writes; the harness's own connection gives the cookie.
  std::string authority = {};
  std::string cookie = {};
  int width = kScreenWidth;
  int height = kScreenHeight;
  std::vector<std::string> command = {};
  // The DPI the desktop names for its programs (DesktopDpi); 0: none, as on a
  // bare X server.
  int dpi = 0;
};

// A private X server, on a display number it picks itself (-displayfd), so
// that parallel tests never meet.
class XServer {
 public:
  explicit XServer(const ServerOptions& options = {});
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  const std::string& Name() const { return name_; }
  // The server's process.
  pid_t Pid() const { return pid_; }
  Display* Connection() const { return display_; }
  // The whole screen, as the server has it now.
  Rect Screen() const;
  Shot Grab(const Rect& area) const;
  // Moves the pointer there through XTest, once the server has done so.
  void MovePointer(int x, int y) const;

 private:
  pid_t pid_ = -1;
  int logFd_ = -1;
  std::string name_;
  Display* display_ = nullptr;
};

// What property `name` of `window` holds, as bytes (its format's units),
// with its type; nothing where the window has no such property.
struct Property {
  Atom type = None;
  int format = 0;
  std::string bytes;
};
std::optional<Property> WindowProperty(Display* display, Window window, const char* name);

// Whether `window` is titled `title` (_NET_WM_NAME or WM_NAME).
bool HasTitle(Display* display, Window window, const std::string& title);

// A viewable window titled `title` anywhere in the tree under the root (a
// window manager puts its clients into frames of its own), or None.
Window FindViewable(Display* display, const std::string& title);

}  // namespace e2e
