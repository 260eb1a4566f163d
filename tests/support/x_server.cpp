// The X server, its screen and its windows.
#include "tests/support/x_server.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

#include "tests/support/deadline.h"
#include "tests/support/fail.h"
#include "tests/support/process.h"

namespace e2e {
namespace {

// Xlib's default handler ends the test on any protocol error; a window that
// vanishes between two requests is normal here.
int IgnoreXError(Display*, XErrorEvent*) {
  return 0;
}

// Counts the zero bits below the mask's lowest set bit: 0xf800 gives 11. The test for a zero mask
// comes first, or the loop would never end.
int Shift(unsigned long mask) {
  int shift = 0;
  while (mask && !(mask & 1)) {
    mask >>= 1;
    ++shift;
  }
  return shift;
}

// Counts the unbroken run of ones from `shift` up: 0xf800 with shift 11 becomes 0x1f, so 5. A zero
// mask gives 0 bits, which Widened turns into level 0.
int Bits(unsigned long mask, int shift) {
  int bits = 0;
  for (unsigned long m = mask >> shift; m & 1; m >>= 1) ++bits;
  return bits;
}

// A channel of `bits` bits as 8: the top 8 of a 10-bit channel, which hold
// the 8 bits that were drawn; a narrower one stretched over 0 to 255.
std::uint8_t Widened(unsigned long value, int bits) {
  if (bits >= 8) return static_cast<std::uint8_t>(value >> (bits - 8));
  // Half the divisor is added so that the division rounds to nearest: 16 of 5 bits is (4080 + 15)
  // / 31 = 132. Zero bits are answered apart because the divisor would be 0.
  return static_cast<std::uint8_t>(
      bits > 0 ? (value * 255 + ((1ul << bits) - 1) / 2) / ((1ul << bits) - 1) : 0);
}

std::uint8_t Channel(unsigned long pixel, unsigned long mask, int shift) {
  return Widened((pixel & mask) >> shift, Bits(mask, shift));
}

}  // namespace

Rgb Shot::Shown(Rgb colour) const {
  // Goes through the same Widened as Grab, so an expected colour equals a grabbed one exactly: 200
  // on a 5-bit channel is cut to 25 and read back as 206.
  const auto shown = [](std::uint8_t value, int width) {
    return width >= 8 ? value : Widened(static_cast<unsigned long>(value >> (8 - width)), width);
  };
  return Rgb{shown(colour.r, bits[0]), shown(colour.g, bits[1]), shown(colour.b, bits[2])};
}

Difference Compare(const Shot& a, const Shot& b) {
  if (!(a.area == b.area)) Fail("screenshots of different areas compared");
  Difference d;
  // The bounds start inside out, so the first differing pixel sets all four sides. Right and
  // bottom are exclusive, hence the + 1 below: a lone pixel at (10, 20) gives a 1 x 1 rectangle
  // there.
  int left = a.area.Right(), top = a.area.Bottom(), right = a.area.x, bottom = a.area.y;
  for (int y = a.area.y; y < a.area.Bottom(); ++y) {
    for (int x = a.area.x; x < a.area.Right(); ++x) {
      if (a.At(x, y) == b.At(x, y)) continue;
      ++d.pixels;
      left = std::min(left, x);
      top = std::min(top, y);
      right = std::max(right, x + 1);
      bottom = std::max(bottom, y + 1);
    }
  }
  if (d.pixels) d.bounds = Rect{left, top, right - left, bottom - top};
  return d;
}

std::string Describe(const Difference& d) {
  if (!d.pixels) return "identical";
  return std::to_string(d.pixels) + " pixels differ, within (" + std::to_string(d.bounds.x) + ", " +
         std::to_string(d.bounds.y) + ") " + std::to_string(d.bounds.w) + " x " +
         std::to_string(d.bounds.h);
}

XServer::XServer(const ServerOptions& options) {
  int ready[2];
  if (pipe2(ready, O_CLOEXEC) != 0) FailErrno("pipe");
  logFd_ = NewLog("xvfb");
  const std::string screen = std::to_string(options.width) + "x" + std::to_string(options.height) +
                             "x" + std::to_string(options.depth);
  // -wr: a white root, so that a window that never paints does not pass for
  // the program's black. The display number comes back on descriptor 3.
  std::vector<std::string> command = options.command;
  // A command of the caller's own is run as it stands: the size, depth and authority options only
  // shape the Xvfb line built here.
  if (command.empty()) {
    command = {"Xvfb", "-displayfd", "3",   "-screen",  "0",
               screen, "-nolisten",  "tcp", "-noreset", "-wr"};
    if (!options.authority.empty()) {
      command.push_back("-auth");
      command.push_back(options.authority);
    }
  }
  try {
    // The server ends with the test, even one that ends through _Exit (a
    // watchdog's) with no destructor run: none is left behind.
    pid_ = Spawn(
        command,
        SpawnOptions{.out = logFd_, .err = logFd_, .more = {{ready[1], 3}}, .endsWithUs = true});
  } catch (...) {
    close(ready[0]);
    close(ready[1]);
    throw;
  }
  // With our copy of the write end closed, a server that dies early shows up as end of file in the
  // loop below, instead of a wait for the whole deadline.
  close(ready[1]);

  // The server writes its display number once it accepts connections.
  const Deadline deadline(milliseconds(10000));
  std::string number;
  // Reads byte by byte up to the newline, so "99" and a newline become display ":99". End of file,
  // an error or the deadline also end the loop.
  for (;;) {
    pollfd fd{ready[0], POLLIN, 0};
    if (poll(&fd, 1, deadline.LeftMs()) <= 0) break;
    char c = 0;
    if (read(ready[0], &c, 1) != 1 || c == '\n') break;
    number += c;
  }
  close(ready[0]);
  if (number.empty()) Fail(command[0] + " did not start: " + ReadAll(logFd_));
  name_ = ":" + number;

  // The handler holds for the whole process, not just for this connection.
  XSetErrorHandler(IgnoreXError);
  // Xlib keeps this authorization for the whole process, so it is set before the connection is
  // opened and reset once it stands; later connections then fall back on Xlib's usual lookup. The
  // length leaves out the terminating zero.
  if (!options.cookie.empty()) {
    static char kProtocol[] = "MIT-MAGIC-COOKIE-1";
    XSetAuthorization(kProtocol, sizeof kProtocol - 1, const_cast<char*>(options.cookie.data()),
                      static_cast<int>(options.cookie.size()));
  }
  // The retries share what is left of the 10 seconds the start-up began with.
  if (!PollUntil([&] { return (display_ = XOpenDisplay(name_.c_str())) != nullptr; },
                 milliseconds(deadline.LeftMs()))) {
    Fail("Xvfb on " + name_ + " does not answer");
  }
  if (!options.cookie.empty()) XSetAuthorization(nullptr, 0, nullptr, 0);
  int event = 0, error = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(display_, &event, &error, &major, &minor)) {
    Fail("Xvfb on " + name_ + " has no XTEST");
  }
}

Rect XServer::Screen() const {
  // Asked of the server: Xlib's own figures keep the size the screen had when
  // the connection was made, whatever mode the monitor has taken since.
  Window root = None;
  int x = 0, y = 0;
  unsigned width = 0, height = 0, border = 0, depth = 0;
  if (!XGetGeometry(display_, DefaultRootWindow(display_), &root, &x, &y, &width, &height, &border,
                    &depth)) {
    Fail("cannot ask the X server for the screen's size");
  }
  return Rect{0, 0, static_cast<int>(width), static_cast<int>(height)};
}

// The connection is closed while the server still runs, since Xlib ends the process when it finds
// its server gone. Waiting for the child then leaves no zombie.
XServer::~XServer() {
  if (display_) XCloseDisplay(display_);
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  if (logFd_ >= 0) close(logFd_);
}

void XServer::MovePointer(int x, int y) const {
  XTestFakeMotionEvent(display_, DefaultScreen(display_), x, y, CurrentTime);
  // Waits for the server to have handled the motion; a flush would only send it.
  XSync(display_, False);
}

Shot XServer::Grab(const Rect& area) const {
  XImage* image =
      XGetImage(display_, DefaultRootWindow(display_), area.x, area.y,
                static_cast<unsigned>(area.w), static_cast<unsigned>(area.h), AllPlanes, ZPixmap);
  // An area reaching beyond the screen ends here too: the server refuses it, the handler ignores
  // the error and Xlib returns null.
  if (!image) Fail("cannot read the screen");
  Shot shot{area, std::vector<Rgb>(static_cast<std::size_t>(area.w) * area.h)};
  const int rs = Shift(image->red_mask), gs = Shift(image->green_mask),
            bs = Shift(image->blue_mask);
  // Capped at 8 because Channel has already cut wider channels to 8 bits; Shown then leaves
  // colours from such a screen unchanged.
  shot.bits = {std::min(Bits(image->red_mask, rs), 8), std::min(Bits(image->green_mask, gs), 8),
               std::min(Bits(image->blue_mask, bs), 8)};
  for (int y = 0; y < area.h; ++y) {
    for (int x = 0; x < area.w; ++x) {
      unsigned long pixel = 0;
      if (image->bits_per_pixel == 32 && image->byte_order == LSBFirst) {
        std::uint32_t value = 0;
        // Rows are stepped by bytes_per_line, since they may be padded beyond the width.
        std::memcpy(&value, image->data + y * image->bytes_per_line + 4 * x, 4);
        pixel = value;
      } else {
        pixel = XGetPixel(image, x, y);
      }
      shot.pixels[static_cast<std::size_t>(y * area.w + x)] =
          Rgb{Channel(pixel, image->red_mask, rs), Channel(pixel, image->green_mask, gs),
              Channel(pixel, image->blue_mask, bs)};
    }
  }
  XDestroyImage(image);
  return shot;
}

std::optional<Property> WindowProperty(Display* display, Window window, const char* name) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* value = nullptr;
  // The length is in units of 4 bytes, so at most 4096 bytes are read and a longer value is cut. A
  // missing property still counts as Success, with type None.
  if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1024, False,
                         AnyPropertyType, &type, &format, &count, &after, &value) != Success) {
    return std::nullopt;
  }
  std::optional<Property> property;
  if (type != None) {
    // Xlib hands out 32-bit items as longs, so two of them fill 16 bytes where a long has 8.
    const std::size_t unit = format == 8 ? 1 : format == 16 ? sizeof(short) : sizeof(long);
    property = Property{
        type, format, std::string(reinterpret_cast<const char*>(value), value ? count * unit : 0)};
  }
  if (value) XFree(value);
  return property;
}

bool HasTitle(Display* display, Window window, const std::string& title) {
  for (const char* name : {"_NET_WM_NAME", "WM_NAME"}) {
    const std::optional<Property> property = WindowProperty(display, window, name);
    // The whole title must match byte for byte; the property's type is not looked at, so either
    // text encoding will do.
    if (property && property->format == 8 && property->bytes == title) return true;
  }
  return false;
}

Window FindViewable(Display* display, const std::string& title) {
  // Walks the tree with a stack of windows still to open. A child that is not viewable is dropped
  // with its whole subtree, as nothing below it can be viewable; the root's own title is never
  // compared.
  std::vector<Window> pending = {DefaultRootWindow(display)};
  while (!pending.empty()) {
    const Window window = pending.back();
    pending.pop_back();
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    // A window destroyed since it was stacked fails here and is passed over.
    if (!XQueryTree(display, window, &root, &parent, &children, &count)) continue;
    for (unsigned int i = 0; i < count; ++i) {
      XWindowAttributes attributes;
      if (!XGetWindowAttributes(display, children[i], &attributes) ||
          attributes.map_state != IsViewable) {
        continue;
      }
      if (HasTitle(display, children[i], title)) {
        const Window found = children[i];
        // The list belongs to the caller of XQueryTree, so this early return has to free it as
        // well.
        XFree(children);
        return found;
      }
      pending.push_back(children[i]);
    }
    if (children) XFree(children);
  }
  return None;
}

}  // namespace e2e
