// The window, the message loop and the painting of the canvas.
#include "forms/win32/win32_backend.h"

#include <optional>
#include <tuple>
#include <vector>

#include "forms/device_scale.h"
#include "forms/face.h"
#include "forms/fatal.h"
#include "forms/win32/win32_api.h"
#include "forms/win32/win32_canvas.h"
#include "forms/win32/win32_keys.h"

namespace forms::win32 {
namespace {

constexpr const wchar_t* kWindowClass = L"MindpeekForm";
// Posted to the window itself when its client size changed.
constexpr UINT kResizedMessage = WM_APP + 1;

// The dots per inch of the monitor `window` is on: the program is aware of
// each monitor's DPI (its manifest says so), so Windows draws its pixels as
// they are instead of stretching them. Windows before 10 (1607) has no
// GetDpiForWindow and one DPI for the whole screen.
int WindowDpi(HWND window) {
  using GetDpiForWindowCall = UINT(WINAPI*)(HWND);
  if (HMODULE user = GetModuleHandleW(L"user32.dll")) {
    if (const auto forWindow = reinterpret_cast<GetDpiForWindowCall>(
            reinterpret_cast<void*>(GetProcAddress(user, "GetDpiForWindow")))) {
      if (const UINT dpi = forWindow(window); dpi > 0) return static_cast<int>(dpi);
    }
  }
  HDC screen = GetDC(nullptr);
  const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : kLogicalDpi;
  if (screen) ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : kLogicalDpi;
}

// The side of an icon as the system asks for it, no larger than at the
// largest desktop scale: the system's metrics follow the registry's DPI
// whatever it says, and wine hands the X server the icon at that size in one
// request, which at 8000 dpi (2666 pixels a side) is too large for it.
int IconSide(int metric) {
  constexpr int kIconSide = 32;
  const int largest = static_cast<int>(kIconSide * DeviceScale::kLargest);
  const int side = GetSystemMetrics(metric);
  return side > 0 && side < largest ? side : largest;
}

int Modifiers() {
  return ShiftBits(GetKeyState(VK_SHIFT) < 0, GetKeyState(VK_CONTROL) < 0,
                   GetKeyState(VK_MENU) < 0);
}

// Mouse positions are signed: with the mouse captured they can lie left of or
// above the window.
double MouseX(LPARAM lParam) {
  return static_cast<short>(LOWORD(lParam));
}
double MouseY(LPARAM lParam) {
  return static_cast<short>(HIWORD(lParam));
}

MouseButton ButtonOf(UINT message) {
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
      return MouseButton::kLeft;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
      return MouseButton::kMiddle;
    default:
      return MouseButton::kRight;
  }
}

}  // namespace

struct Win32Backend::Impl {
  Impl(DeviceScale& backendScale, Canvas*& backendTarget)
      : scale(backendScale), target(backendTarget) {}

  HWND window = nullptr;
  std::unique_ptr<Canvas> canvas;
  // The screens' logical pixels to the canvas's device pixels, and the
  // canvas the drawing calls go to: the back end's own, which its drawing
  // calls take.
  DeviceScale& scale;
  Canvas*& target;
  LogicalCanvas<Canvas> Logical() const { return {*canvas, scale}; }
  // The monitor's dots per inch, as the system last told them.
  int dpi = kLogicalDpi;
  // The pictures as the screens gave them and where they put them: a canvas
  // made anew at another scale takes them again.
  std::vector<Image> pictures;
  std::vector<std::optional<std::tuple<int, int, bool>>> places;
  Form* form = nullptr;
  FormEvents* events = nullptr;
  bool closed = false;
  // Show was called; the window appears with the first paint after the
  // handler that called it, so it never shows unpainted.
  bool showPending = false;
  // The client size and scale that the screen up was drawn for, once shown:
  // when they change, the form draws it anew, between two handlers.
  bool shown = false;
  int drawnWidth = 0;
  int drawnHeight = 0;
  double drawnScale = 1;

  // The monitor's scale, lowered where the window would be too small for the
  // form's screens at it.
  DeviceScale Fitted() {
    const DeviceScale kept = scale;
    const DeviceScale fitted = FitScale(DeviceScale::FromDpi(dpi), canvas->Width(),
                                        canvas->Height(), [&](const DeviceScale& candidate) {
                                          scale = candidate;
                                          return events ? events->LeastClientSize() : ClientSize{};
                                        });
    scale = kept;
    return fitted;
  }

  // The scale chosen again for the client size; at a new one the canvas is
  // made anew and the pictures enlarged for it (the screen is drawn anew).
  void Refit() {
    const DeviceScale fitted = Fitted();
    if (fitted.Factor() == scale.Factor()) return;
    scale = fitted;
    const int width = canvas->Width(), height = canvas->Height();
    target = nullptr;
    canvas.reset();
    canvas = std::make_unique<Canvas>(width, height, kLogicalDpi);
    target = canvas.get();
    for (std::size_t id = 0; id < pictures.size(); ++id) {
      Logical().AddPicture(pictures[id]);
      if (const auto& place = places[id]) {
        const auto [left, top, visible] = *place;
        Logical().PlacePicture(static_cast<int>(id), left, top, visible);
      }
    }
  }

  void RememberDrawn() {
    drawnWidth = canvas->Width();
    drawnHeight = canvas->Height();
    drawnScale = scale.Factor();
  }

  // Between two handlers: where the window's size or the monitor's scale
  // changed since the screen up was drawn, it is drawn anew.
  void RedrawIfResized() {
    if (!shown || !form || !events || form->Ended()) return;
    Refit();
    if (canvas->Width() == drawnWidth && canvas->Height() == drawnHeight &&
        scale.Factor() == drawnScale) {
      return;
    }
    RememberDrawn();
    form->RaiseResize(*events);
  }

  // The window covers the monitor it is on, as maximised; the system may have
  // changed the monitor's size or scale under it.
  void FollowMonitor() {
    if (!shown) return;
    const RECT area = MonitorArea();
    SetWindowPos(window, nullptr, area.left, area.top, area.right - area.left,
                 area.bottom - area.top, SWP_NOZORDER | SWP_NOACTIVATE);
    FollowClientSize();
  }

  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);

  void FollowClientSize() {
    RECT client{};
    GetClientRect(window, &client);
    if (client.right > 0 && client.bottom > 0) canvas->Resize(client.right, client.bottom);
  }

  // The whole monitor the window is on: where it lies when maximised.
  RECT MonitorArea() const {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &monitor);
    return monitor.rcMonitor;
  }

  // Paints at once what the last handler drew, so a screen appears whole.
  void PresentIfChanged() {
    if (showPending) {
      showPending = false;
      ShowWindow(window, SW_SHOWMAXIMIZED);
      SetForegroundWindow(window);
      SetFocus(window);
      FollowClientSize();
      canvas->TakeDirty();
      canvas->TakeChanged();
      UpdateWindow(window);  // the whole window is invalid once shown
      return;
    }
    if (!canvas->TakeDirty()) return;
    // Only what changed is painted again, and copied to the screen.
    for (const RECT& rect : canvas->TakeChanged()) InvalidateRect(window, &rect, FALSE);
    UpdateWindow(window);
  }
};

LRESULT CALLBACK Win32Backend::Impl::WindowProc(HWND hwnd, UINT message, WPARAM wParam,
                                                LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    static_cast<Impl*>(create->lpCreateParams)->window = hwnd;
  }
  auto* impl = reinterpret_cast<Impl*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!impl || !impl->canvas) return DefWindowProcW(hwnd, message, wParam, lParam);
  return impl->Handle(message, wParam, lParam);
}

LRESULT Win32Backend::Impl::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  // Messages before Run have no form to go to; after End, the form itself
  // delivers nothing.
  const bool delivering = form && events;
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(window, &paint);
      canvas->Compose(dc, paint.rcPaint);
      EndPaint(window, &paint);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;  // the paint covers every pixel; erasing first would flicker
    case WM_SIZE:
      FollowClientSize();
      // The screen is drawn anew from the loop, once the handler running now
      // (if any) has returned: this message may have been sent from inside
      // it, or from another thread while the loop waits, so the loop is woken.
      if (shown) PostMessageW(window, kResizedMessage, 0, 0);
      return 0;
    case kResizedMessage:
      return 0;  // the loop draws the screen anew after each message
    case WM_DISPLAYCHANGE:
      // A monitor's mode changed: the window takes the monitor's new size.
      FollowMonitor();
      return 0;
    case WM_DPICHANGED:
      // The monitor's scale changed, or the window came to a monitor of
      // another: the window covers that monitor, at the scale chosen anew.
      dpi = LOWORD(wParam) > 0 ? LOWORD(wParam) : dpi;
      FollowMonitor();
      return 0;
    case WM_GETMINMAXINFO: {
      // Maximised means the whole monitor, task bar included, as a borderless
      // window without a title bar is expected to.
      const RECT area = MonitorArea();
      auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
      limits->ptMaxPosition = {area.left, area.top};
      limits->ptMaxSize = {area.right - area.left, area.bottom - area.top};
      limits->ptMaxTrackSize = limits->ptMaxSize;
      return 0;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
      if (delivering) {
        const KeyPress press = TranslateKey(wParam, lParam, Modifiers());
        for (int i = 0; i < press.count; ++i)
          form->RaiseKeyDown(*events, press.keyCode, press.shift);
      }
      // The system still sees Alt keys, so Alt+F4 closes the window.
      if (message == WM_SYSKEYDOWN) break;
      return 0;
    }
    case WM_SYSCOMMAND:
      // The window has no menu: Alt or F10 alone must not enter a menu loop
      // that swallows the next key.
      if ((wParam & 0xFFF0) == SC_KEYMENU) return 0;
      break;
    case WM_LBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_RBUTTONDOWN:
      if (message == WM_LBUTTONDOWN) SetCapture(window);
      if (delivering) {
        form->RaiseMouseDown(scale.ToLogical(MouseX(lParam)), scale.ToLogical(MouseY(lParam)),
                             ButtonOf(message));
      }
      return 0;
    case WM_LBUTTONUP:
    case WM_MBUTTONUP:
    case WM_RBUTTONUP:
      if (message == WM_LBUTTONUP) ReleaseCapture();
      if (delivering) {
        form->RaiseMouseUp(*events, scale.ToLogical(MouseX(lParam)),
                           scale.ToLogical(MouseY(lParam)), ButtonOf(message));
      }
      return 0;
    case WM_CLOSE:
      // Closed by the system (Alt+F4, the task list): the program ends with
      // its window. Not destroyed here: the end of the process takes it away
      // at once, where DestroyWindow can keep it waiting.
      closed = true;
      PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

Win32Backend::Win32Backend(const WindowOptions& options)
    : impl_(std::make_unique<Impl>(scale_, target_)) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.lpfnWndProc = &Impl::WindowProc;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  windowClass.lpszClassName = kWindowClass;
  if (options.iconResource != 0) {
    const wchar_t* name = MAKEINTRESOURCEW(options.iconResource);
    windowClass.hIcon = static_cast<HICON>(
        LoadImageW(instance, name, IMAGE_ICON, IconSide(SM_CXICON), IconSide(SM_CYICON), 0));
    windowClass.hIconSm = static_cast<HICON>(
        LoadImageW(instance, name, IMAGE_ICON, IconSide(SM_CXSMICON), IconSide(SM_CYSMICON), 0));
  }
  if (!RegisterClassExW(&windowClass))
    Die("cannot create the window", FailedCall("RegisterClassExW"));

  const int width = GetSystemMetrics(SM_CXSCREEN);
  const int height = GetSystemMetrics(SM_CYSCREEN);
  // The canvas measures points at the logical dpi; the desktop's scale
  // enlarges them to the device size.
  impl_->canvas = std::make_unique<Canvas>(width, height, kLogicalDpi);
  target_ = impl_->canvas.get();
  if (const auto problem = impl_->canvas->FaceProblem()) {
    Die("no usable font", *problem);
  }
  const std::wstring caption = Widen(options.caption);
  // A popup has no border, title bar or buttons; the title still names the
  // window where the system lists windows.
  impl_->window = CreateWindowExW(0, kWindowClass, caption.c_str(), WS_POPUP, 0, 0, width, height,
                                  nullptr, nullptr, instance, impl_.get());
  // Where a window cannot be made, there is no display to show it on (wine
  // without an X server says "Invalid window handle": no desktop window).
  if (!impl_->window) {
    Die("cannot open the display", "no window can be made on the desktop (%s)",
        FailedCall("CreateWindowExW"));
  }
  impl_->dpi = WindowDpi(impl_->window);
  impl_->scale = DeviceScale::FromDpi(impl_->dpi);
  impl_->FollowClientSize();
}

// The window is not destroyed: the process ends right after, and takes it
// away faster than DestroyWindow would.
Win32Backend::~Win32Backend() = default;

// The window takes its maximised place at once, still hidden, so the size is
// final before anything is measured; it becomes visible with the paint that
// follows the handler.
void Win32Backend::Show() {
  if (IsWindowVisible(impl_->window)) return;
  const RECT area = impl_->MonitorArea();
  SetWindowPos(impl_->window, nullptr, area.left, area.top, area.right - area.left,
               area.bottom - area.top, SWP_NOZORDER | SWP_NOACTIVATE);
  impl_->FollowClientSize();
  impl_->Refit();
  impl_->showPending = true;
  impl_->shown = true;
  impl_->RememberDrawn();
}

void Win32Backend::AddPicture(const Image& image) {
  impl_->pictures.push_back(image);
  impl_->places.emplace_back();
  ScaledBackend::AddPicture(image);
}
void Win32Backend::PlacePicture(int id, int left, int top, bool visible) {
  impl_->places.at(static_cast<std::size_t>(id)) = std::make_tuple(left, top, visible);
  ScaledBackend::PlacePicture(id, left, top, visible);
}

int Win32Backend::Run(Form& form, FormEvents& events) {
  impl_->form = &form;
  impl_->events = &events;
  form.RaiseLoad(events);
  impl_->PresentIfChanged();
  // The first screen is painted: now the pictures' pixels, which no screen
  // before the first input shows.
  form.HandPictures();
  MSG message;
  while (!form.Ended() && !impl_->closed) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == 0) break;  // WM_QUIT
    if (got < 0) Die("lost the message queue", FailedCall("GetMessageW"));
    // No TranslateMessage: keys are read as key codes, never as characters,
    // and untranslated Alt keys make no beep.
    DispatchMessageW(&message);
    impl_->RedrawIfResized();
    if (!form.Ended()) impl_->PresentIfChanged();
  }
  return 0;
}

}  // namespace forms::win32
