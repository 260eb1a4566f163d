// The page side of the browser back end. The drawing calls go straight to the
// page's 2D canvas, in device pixels; the browser shows the canvas only
// between two events, so a handler's screen always appears whole and needs no
// copy of its own.
#include "forms/web/web_backend.h"

#include <emscripten/em_js.h>
#include <emscripten/emscripten.h>

#include <cstddef>
#include <utility>

#include "forms/face.h"
#include "forms/web/web_keys.h"

namespace {

// The bodies of EM_JS are JavaScript, which clang-format does not know.
// clang-format off

// The page's state lives on the module: the canvas of the surface and the one
// of the pictures above it, their contexts, the pictures, and the page's size
// in device pixels with its devicePixelRatio. Both canvases hold one pixel
// for each device pixel and draw without any transform, so that what is
// drawn is the device scale's rectangles exactly.
EM_JS(void, mindpeek_open_page, (const char* title, void* backend), {
  function layer() {
    var canvas = document.createElement("canvas");
    canvas.style.cssText = "position:fixed;left:0;top:0;display:block";
    document.body.appendChild(canvas);
    return canvas;
  }
  var page = {canvas: layer(), layer: null, pictures: [], width: 0, height: 0, ratio: 0,
              font: "", family: ""};
  Module.mindpeekPage = page;
  document.title = UTF8ToString(title);
  document.body.style.margin = "0";
  document.body.style.background = "#000";
  document.body.style.overflow = "hidden";
  // Nothing on the page is selected or dragged by a press, so that a press
  // and a release on a picture make a click.
  document.body.style.userSelect = "none";
  page.ctx = page.canvas.getContext("2d", {alpha: false});
  // The pictures' canvas is made once they are on their way: the first screen
  // shows none, and should not wait for a second canvas.
  page.addLayer = function() {
    if (page.layer) return;
    page.layer = layer();
    page.pictureCtx = page.layer.getContext("2d");
    page.size(page.layer);
  };
  page.size = function(each) {
    each.width = page.width;
    each.height = page.height;
    each.style.width = page.cssWidth + "px";
    each.style.height = page.cssHeight + "px";
  };

  // Follows the page's size, keeping what was drawn; new area is black.
  // Returns whether anything changed.
  page.fit = function() {
    var width = document.documentElement.clientWidth;
    var height = document.documentElement.clientHeight;
    var ratio = window.devicePixelRatio || 1;
    var deviceWidth = Math.round(width * ratio), deviceHeight = Math.round(height * ratio);
    if (deviceWidth == page.width && deviceHeight == page.height && ratio == page.ratio) return false;
    var canvas = page.canvas;
    var kept = null;
    if (page.width > 0 && page.height > 0) {
      kept = document.createElement("canvas");
      kept.width = canvas.width;
      kept.height = canvas.height;
      kept.getContext("2d").drawImage(canvas, 0, 0);
    }
    page.width = deviceWidth;
    page.height = deviceHeight;
    page.cssWidth = width;
    page.cssHeight = height;
    page.size(canvas);
    if (page.layer) page.size(page.layer);
    // A canvas without alpha starts, and restarts at every new size, opaque
    // black: only what was drawn before needs putting back.
    if (kept) {
      page.ctx.imageSmoothingEnabled = false;
      page.ctx.drawImage(kept, 0, 0, kept.width * ratio / page.ratio, kept.height * ratio / page.ratio);
    }
    page.ratio = ratio;
    page.font = "";
    page.drawPictures();
    return true;
  };

  // The pictures lie above the surface, each its own pixels exactly: copied
  // in, never drawn through the engine's scaling.
  page.drawPictures = function() {
    if (!page.layer) return;
    var ctx = page.pictureCtx;
    ctx.clearRect(0, 0, page.layer.width, page.layer.height);
    page.pictures.forEach(function(picture) {
      if (picture.visible && picture.pixels) ctx.putImageData(picture.pixels, picture.left, picture.top);
    });
  };

  // A change of size, or of devicePixelRatio alone (the window moved to
  // another monitor, the page zoomed), reaches the program once the page has
  // taken it.
  function watchRatio() {
    matchMedia("(resolution: " + (window.devicePixelRatio || 1) + "dppx)").addEventListener(
        "change", function() {
          watchRatio();
          _mindpeek_page_resized(backend);
        }, {once: true});
  }
  addEventListener("resize", function() { _mindpeek_page_resized(backend); });
  watchRatio();
  page.fit();
});

EM_JS(int, mindpeek_fit_page, (), { return Module.mindpeekPage.fit() ? 1 : 0; });
EM_JS(double, mindpeek_page_width, (), { return Module.mindpeekPage.width; });
EM_JS(double, mindpeek_page_height, (), { return Module.mindpeekPage.height; });
EM_JS(double, mindpeek_page_ratio, (), { return Module.mindpeekPage.ratio; });

EM_JS(void, mindpeek_fill_rect, (int x, int y, int width, int height, int r, int g, int b), {
  var ctx = Module.mindpeekPage.ctx;
  ctx.fillStyle = "rgb(" + r + "," + g + "," + b + ")";
  ctx.fillRect(x, y, width, height);
});

EM_JS(void, mindpeek_clear, (int r, int g, int b), {
  var page = Module.mindpeekPage;
  page.ctx.fillStyle = "rgb(" + r + "," + g + "," + b + ")";
  page.ctx.fillRect(0, 0, page.width, page.height);
});

// Each glyph one advance after the one before: an engine's own run of text
// spaces the glyphs by its own measure of them (whole pixels in one, hinted
// in another), so the difference is made up by the canvas's letter spacing,
// measured once for each size. An engine without letter spacing gets each
// glyph placed by itself, which costs it more.
EM_JS(void, mindpeek_draw_text,
      (int x, int baseline, const char* text, int length, double px, double advance, int r, int g,
       int b), {
  var page = Module.mindpeekPage;
  var ctx = page.ctx;
  var font = px + "px " + page.family;
  if (page.font != font) {
    ctx.font = font;
    page.font = font;
    if ("letterSpacing" in ctx) {
      ctx.letterSpacing = "0px";
      var own = ctx.measureText("0".repeat(100)).width / 100;
      ctx.letterSpacing = (advance - own) + "px";
    }
  }
  ctx.fillStyle = "rgb(" + r + "," + g + "," + b + ")";
  var string = UTF8ToString(text, length);
  if ("letterSpacing" in ctx) {
    ctx.fillText(string, x, baseline);
    return;
  }
  var k = 0;
  for (var glyph of string) {
    if (glyph != " ") ctx.fillText(glyph, x + k * advance, baseline);
    ++k;
  }
});

// A picture's place in device pixels, and whether it is shown.
EM_JS(void, mindpeek_add_picture, (const char* file, int width, int height), {
  Module.mindpeekPage.pictures.push({file: UTF8ToString(file), width: width, height: height, left: 0,
                                     top: 0, visible: false, pixels: null});
});

EM_JS(void, mindpeek_place_picture, (int id, int left, int top, int visible), {
  var page = Module.mindpeekPage;
  var picture = page.pictures[id];
  picture.left = left;
  picture.top = top;
  picture.visible = !!visible;
  page.drawPictures();
});

// The picture's pixels as the device shows it, RGBA, from the program's
// memory.
EM_JS(void, mindpeek_set_picture, (int id, const void* rgba, int width, int height), {
  var page = Module.mindpeekPage;
  var pixels = new ImageData(width, height);
  pixels.data.set(HEAPU8.subarray(rgba, rgba + width * height * 4));
  page.pictures[id].pixels = pixels;
  page.drawPictures();
});

// The pictures' files, fetched once the first screen is up (it shows no
// picture, and its start should share the network with nothing) and read
// into the program, which enlarges them. A picture that cannot be had stops
// the page with one line: a trick with a hole where a picture should be is
// no trick. Each file goes to the page's list of what it already has, for the
// site's offline copy. Once the trick has ended, what still arrives is
// dropped.
EM_JS(void, mindpeek_load_pictures, (void* backend), {
  var page = Module.mindpeekPage;
  page.addLayer();
  Promise.all(page.pictures.map(function(picture, id) {
    return fetch(picture.file).then(function(response) {
      if (!response.ok) throw new Error(Module.mindpeekSay("answered", response.status));
      return response.blob();
    }).then(function(blob) {
      Module.mindpeekHand(picture.file, blob, blob.type);
      return createImageBitmap(blob).catch(function() { throw new Error(Module.mindpeekSay("notAPicture")); });
    }).then(function(bitmap) {
      if (page.closed) return;
      if (bitmap.width != picture.width || bitmap.height != picture.height) {
        throw new Error(Module.mindpeekSay("pictureSize", bitmap.width, bitmap.height, picture.width,
                                           picture.height));
      }
      var canvas = document.createElement("canvas");
      canvas.width = bitmap.width;
      canvas.height = bitmap.height;
      var ctx = canvas.getContext("2d");
      ctx.drawImage(bitmap, 0, 0);
      var data = ctx.getImageData(0, 0, bitmap.width, bitmap.height).data;
      HEAPU8.set(data, _mindpeek_picture_buffer(backend, id, bitmap.width, bitmap.height));
      _mindpeek_picture_arrived(backend, id);
    }).catch(function(error) {
      throw new Error(Module.mindpeekFailure(Module.mindpeekSay("cannotLoadPicture", picture.file),
                                             error.message || error));
    });
  })).then(function() {
    if (page.closed) return;
    performance.mark("mindpeek:pictures");
    dispatchEvent(new Event("mindpeek:pictures"));
  }, function(error) {
    if (!page.closed && Module.mindpeekStop(error.message)) _mindpeek_page_stopped(backend);
  });
});

// Hands the backend to mindpeek_face_ready once the face to draw in is
// known, with the metrics of a face of the machine's (none for the page's
// own). Without a face the trick is not drawn at all: the page stops with one
// line.
EM_JS(void, mindpeek_await_face, (void* backend), {
  Module.mindpeekFace.then(function(face) {
    var page = Module.mindpeekPage;
    page.family = face.family;
    page.font = "";
    page.canvas.dataset.face = face.family;
    var metrics = face.metrics || {advance: 0, ascent: 0, descent: 0};
    _mindpeek_face_ready(backend, metrics.advance, metrics.ascent, metrics.descent);
  }, function(error) {
    if (Module.mindpeekStop(error.message)) _mindpeek_page_stopped(backend);
  });
});

// What the program lays its texts out by, for whoever reads the page.
EM_JS(void, mindpeek_tell_metrics, (double advance, double ascent, double descent), {
  Module.mindpeekPage.canvas.dataset.metrics = [advance, ascent, descent].join(" ");
});

// The moment the first screen is drawn, on the page's timeline and as an
// event on the window, for whatever the page does once the start is over.
EM_JS(void, mindpeek_mark_first_screen, (), {
  performance.mark("mindpeek:first-screen");
  dispatchEvent(new Event("mindpeek:first-screen"));
});

// The program is gone from the page; the page says what now (web/index.html).
EM_JS(void, mindpeek_close_page, (), {
  var page = Module.mindpeekPage;
  page.closed = true;
  page.canvas.remove();
  if (page.layer) page.layer.remove();
  Module.mindpeekEnd();
});

// The page's key presses and mouse buttons go to the program while it
// listens (backend set), each as it comes: a key's names are written into
// the program's buffers as the browser gives them, for the program to decide
// what they mean; it says whether the key was its own. Every other key keeps
// its meaning to the browser (reload, zoom, tools).
EM_JS(void, mindpeek_listen, (void* backend, char* key, char* code, int size), {
  var page = Module.mindpeekPage;
  (page.listeners || []).forEach(function(listener) {
    document.removeEventListener(listener[0], listener[1], true);
  });
  page.listeners = null;
  if (!backend) return;
  var modifiers = function(event) { return [event.shiftKey ? 1 : 0, event.ctrlKey ? 1 : 0, event.altKey ? 1 : 0]; };
  page.listeners = [
    ["keydown", function(event) {
      stringToUTF8(event.key || "", key, size);
      stringToUTF8(event.code || "", code, size);
      var m = modifiers(event);
      if (_mindpeek_key_down(backend, event.keyCode, m[0], m[1], m[2])) event.preventDefault();
    }],
    ["mousedown", function(event) { _mindpeek_mouse_down(backend, event.clientX, event.clientY, event.button); }],
    ["mouseup", function(event) { _mindpeek_mouse_up(backend, event.clientX, event.clientY, event.button); }],
  ];
  page.listeners.forEach(function(listener) { document.addEventListener(listener[0], listener[1], true); });
});

// clang-format on

int Length(std::string_view text) {
  return static_cast<int>(text.size());
}

forms::web::WebBackend& Of(void* backend) {
  return *static_cast<forms::web::WebBackend*>(backend);
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE int mindpeek_key_down(void* backend, int legacyCode, int shift, int ctrl,
                                           int alt) {
  return Of(backend).PageKeyDown(static_cast<unsigned long>(legacyCode),
                                 forms::ShiftBits(shift != 0, ctrl != 0, alt != 0))
             ? 1
             : 0;
}

EMSCRIPTEN_KEEPALIVE void mindpeek_mouse_down(void* backend, double x, double y, int button) {
  Of(backend).MouseDown(x, y, forms::web::ButtonOf(button));
}

EMSCRIPTEN_KEEPALIVE void mindpeek_mouse_up(void* backend, double x, double y, int button) {
  Of(backend).MouseUp(x, y, forms::web::ButtonOf(button));
}

EMSCRIPTEN_KEEPALIVE void mindpeek_face_ready(void* backend, double advance, double ascent,
                                              double descent) {
  Of(backend).Begin({advance, ascent, descent});
}

EMSCRIPTEN_KEEPALIVE void mindpeek_page_resized(void* backend) {
  Of(backend).Resized();
}

EMSCRIPTEN_KEEPALIVE std::uint8_t* mindpeek_picture_buffer(void* backend, int id, int width,
                                                           int height) {
  return Of(backend).PictureBuffer(id, width, height);
}

EMSCRIPTEN_KEEPALIVE void mindpeek_picture_arrived(void* backend, int id) {
  Of(backend).PictureArrived(id);
}

EMSCRIPTEN_KEEPALIVE void mindpeek_page_stopped(void* backend) {
  Of(backend).Stopped();
}

}  // extern "C"

namespace forms::web {

double PageCanvas::Width() const {
  return mindpeek_page_width();
}

double PageCanvas::Height() const {
  return mindpeek_page_height();
}

TextExtent PageCanvas::MeasureText(std::string_view utf8, double points) const {
  return Measure(face_, utf8, forms::PointsToPixels(points));
}

void PageCanvas::DrawText(int x, int y, std::string_view utf8, double points, Color color) {
  const double px = forms::PointsToPixels(points);
  mindpeek_draw_text(x, y + BaselineOffset(face_, px), utf8.data(), Length(utf8), px,
                     face_.advance * px, color.r, color.g, color.b);
}

void PageCanvas::FillRect(int x, int y, int width, int height, Color color) {
  mindpeek_fill_rect(x, y, width, height, color.r, color.g, color.b);
}

WebBackend::WebBackend(PageOptions options) : options_(std::move(options)) {
  mindpeek_open_page(options_.title, this);
  scale_ = DeviceScale(mindpeek_page_ratio());
}

double WebBackend::ClientWidth() const {
  return logical_.Width();
}

double WebBackend::ClientHeight() const {
  return logical_.Height();
}

void WebBackend::Show() {
  // The page is as large as it is; only its size is taken again.
  mindpeek_fit_page();
  Rescale();
}

DeviceScale WebBackend::Fitted() {
  const DeviceScale kept = scale_;
  const DeviceScale fitted = FitScale(DeviceScale(mindpeek_page_ratio()), page_.Width(),
                                      page_.Height(), [&](const DeviceScale& candidate) {
                                        scale_ = candidate;
                                        return events_ ? events_->LeastClientSize() : ClientSize{};
                                      });
  scale_ = kept;
  return fitted;
}

void WebBackend::Rescale() {
  const double before = scale_.Factor();
  scale_ = Fitted();
  for (int id = 0; id < static_cast<int>(pictures_.size()); ++id) {
    if (scale_.Factor() != before) EnlargePicture(id);
    ShowPicture(id);
  }
}

void WebBackend::Clear(Color color) {
  mindpeek_clear(color.r, color.g, color.b);
}

TextExtent WebBackend::MeasureText(std::string_view utf8, double points) {
  return logical_.MeasureText(utf8, points);
}

void WebBackend::DrawText(int x, int y, std::string_view utf8, double points, Color color) {
  logical_.DrawText(x, y, utf8, points, color);
}

void WebBackend::FillRect(int x, int y, int width, int height, Color color) {
  logical_.FillRect(x, y, width, height, color);
}

void WebBackend::AddPicture(const Image& image) {
  const std::size_t id = pictures_.size();
  pictures_.emplace_back();
  const char* file = id < options_.pictureFiles.size() ? options_.pictureFiles[id].c_str() : "";
  mindpeek_add_picture(file, image.width, image.height);
}

void WebBackend::PlacePicture(int id, int left, int top, bool visible) {
  Picture& picture = pictures_.at(static_cast<std::size_t>(id));
  picture.left = left;
  picture.top = top;
  picture.visible = visible;
  ShowPicture(id);
}

void WebBackend::ShowPicture(int id) {
  const Picture& picture = pictures_[static_cast<std::size_t>(id)];
  mindpeek_place_picture(id, scale_.ToDevice(picture.left), scale_.ToDevice(picture.top),
                         picture.visible ? 1 : 0);
}

std::uint8_t* WebBackend::PictureBuffer(int id, int width, int height) {
  Picture& picture = pictures_.at(static_cast<std::size_t>(id));
  picture.original.width = width;
  picture.original.height = height;
  picture.rgba.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
  return picture.rgba.data();
}

void WebBackend::PictureArrived(int id) {
  Picture& picture = pictures_.at(static_cast<std::size_t>(id));
  std::vector<std::uint32_t>& argb = picture.original.argb;
  argb.resize(picture.rgba.size() / 4);
  for (std::size_t i = 0; i < argb.size(); ++i) {
    const std::uint8_t* p = &picture.rgba[4 * i];
    argb[i] =
        std::uint32_t{p[3]} << 24 | std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
  }
  EnlargePicture(id);
}

void WebBackend::EnlargePicture(int id) {
  Picture& picture = pictures_[static_cast<std::size_t>(id)];
  if (picture.original.argb.empty()) return;
  const Image device = scale_.Enlarge(picture.original);
  picture.rgba.resize(device.argb.size() * 4);
  for (std::size_t i = 0; i < device.argb.size(); ++i) {
    const std::uint32_t p = device.argb[i];
    std::uint8_t* out = &picture.rgba[4 * i];
    out[0] = static_cast<std::uint8_t>(p >> 16);
    out[1] = static_cast<std::uint8_t>(p >> 8);
    out[2] = static_cast<std::uint8_t>(p);
    out[3] = static_cast<std::uint8_t>(p >> 24);
  }
  mindpeek_set_picture(id, picture.rgba.data(), device.width, device.height);
}

void WebBackend::Start(Form& form, FormEvents& events) {
  form_ = &form;
  events_ = &events;
  // The page fetches the pictures' own files while it waits for the face.
  form.HandPictures();
  mindpeek_await_face(this);
}

void WebBackend::Begin(const FaceMetrics& face) {
  if (closed_) return;
  if (face.advance > 0) page_.SetFace(face);
  const FaceMetrics& used = face.advance > 0 ? face : BuiltInFace();
  mindpeek_tell_metrics(used.advance, used.ascent, used.descent);
  form_->RaiseLoad(*events_);
  Present();
  if (!closed_) Listen(true);
}

void WebBackend::Listen(bool on) {
  if (on) {
    mindpeek_listen(this, keyName_, keyCodeName_, kKeyNameSize);
  } else {
    mindpeek_listen(nullptr, nullptr, nullptr, 0);
  }
}

bool WebBackend::PageKeyDown(unsigned long legacyCode, int shift) {
  const std::int16_t keyCode = KeyCodeOf(keyName_, keyCodeName_, legacyCode);
  KeyDown(keyCode, shift);
  return keyCode == kKeyReturn || keyCode == kKeyEscape;
}

void WebBackend::KeyDown(std::int16_t keyCode, int shift) {
  // A change of scale that no event told (some engines tell a change of
  // devicePixelRatio alone to no listener) is taken before the key.
  Resized();
  form_->RaiseKeyDown(*events_, keyCode, shift);
  Present();
}

double WebBackend::ToLogical(double css) const {
  return scale_.ToLogical(css * mindpeek_page_ratio());
}

void WebBackend::MouseDown(double x, double y, MouseButton button) {
  Resized();
  form_->RaiseMouseDown(ToLogical(x), ToLogical(y), button);
}

void WebBackend::MouseUp(double x, double y, MouseButton button) {
  form_->RaiseMouseUp(*events_, ToLogical(x), ToLogical(y), button);
  Present();
}

void WebBackend::Resized() {
  if (closed_ || !mindpeek_fit_page()) return;
  Rescale();
  // Before the first screen the size is simply taken when it is drawn.
  if (!presented_) return;
  form_->RaiseResize(*events_);
  Present();
}

void WebBackend::Stopped() {
  if (closed_) return;
  closed_ = true;
  Listen(false);
}

void WebBackend::Present() {
  if (form_->Ended()) {
    Close();
    return;
  }
  if (presented_) return;
  presented_ = true;
  mindpeek_mark_first_screen();
  mindpeek_load_pictures(this);
}

void WebBackend::Close() {
  if (closed_) return;
  closed_ = true;
  Listen(false);
  mindpeek_close_page();
}

}  // namespace forms::web
