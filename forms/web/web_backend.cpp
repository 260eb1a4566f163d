// The page side of the browser back end. The drawing calls go straight to the
// page's 2D canvas; the browser shows the canvas only between two events, so a
// handler's screen always appears whole and needs no copy of its own.
#include "forms/web/web_backend.h"

#include <emscripten/em_js.h>
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <utility>

#include "forms/web/web_keys.h"

namespace {

// The bodies of EM_JS are JavaScript, which clang-format does not know.
// clang-format off

// The page's state lives on the module: the canvas and its context, the
// picture elements, and the client size in CSS pixels. The canvas holds
// devicePixelRatio device pixels per CSS pixel so that it stays crisp, and
// draws in CSS pixels, which is what every layout measures in.
EM_JS(void, mindpeek_open_page, (const char* title), {
  var page = {canvas: document.createElement("canvas"), pictures: [], width: 0, height: 0,
              ratio: 0, px: -1, ascent: 0, family: ""};
  Module.mindpeekPage = page;
  document.title = UTF8ToString(title);
  document.body.style.margin = "0";
  document.body.style.background = "#000";
  document.body.style.overflow = "hidden";
  // Nothing on the page is selected or dragged by a press, so that a press
  // and a release on a picture make a click.
  document.body.style.userSelect = "none";
  page.canvas.style.cssText = "position:fixed;left:0;top:0;display:block";
  document.body.appendChild(page.canvas);
  page.ctx = page.canvas.getContext("2d", {alpha: false});

  // Follows the page's size, keeping what was drawn; new area is black.
  page.fit = function() {
    var width = document.documentElement.clientWidth;
    var height = document.documentElement.clientHeight;
    var ratio = window.devicePixelRatio || 1;
    if (width == page.width && height == page.height && ratio == page.ratio) return;
    var canvas = page.canvas;
    var kept = null;
    if (page.width > 0 && page.height > 0) {
      kept = document.createElement("canvas");
      kept.width = canvas.width;
      kept.height = canvas.height;
      kept.getContext("2d").drawImage(canvas, 0, 0);
    }
    canvas.width = Math.round(width * ratio);
    canvas.height = Math.round(height * ratio);
    canvas.style.width = width + "px";
    canvas.style.height = height + "px";
    // A canvas without alpha starts, and restarts at every new size, opaque
    // black: only what was drawn before needs putting back.
    var ctx = page.ctx;
    if (kept) {
      ctx.setTransform(1, 0, 0, 1, 0, 0);
      ctx.imageSmoothingEnabled = false;
      ctx.drawImage(kept, 0, 0, page.width * ratio, page.height * ratio);
    }
    ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
    ctx.textBaseline = "alphabetic";
    page.width = width;
    page.height = height;
    page.ratio = ratio;
    page.px = -1;
  };

  // Text is placed by the top of its line: the baseline lies one ascent of
  // the face below it, on a whole pixel so that the glyphs stay sharp.
  page.font = function(px) {
    if (page.px == px) return;
    page.ctx.font = px + "px " + page.family;
    page.px = px;
    page.ascent = Math.round(page.ctx.measureText("A").fontBoundingBoxAscent);
  };

  // Rectangles snap to device pixels, so that lines keep their width and
  // edges stay sharp at any devicePixelRatio.
  page.fill = function(x, y, width, height, color) {
    var ratio = page.ratio;
    var left = Math.round(x * ratio), top = Math.round(y * ratio);
    var ctx = page.ctx;
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.fillStyle = color;
    ctx.fillRect(left, top, Math.round((x + width) * ratio) - left,
                 Math.round((y + height) * ratio) - top);
    ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
  };
  page.fit();
});

EM_JS(void, mindpeek_fit_page, (), { Module.mindpeekPage.fit(); });
EM_JS(double, mindpeek_page_width, (), { return Module.mindpeekPage.width; });
EM_JS(double, mindpeek_page_height, (), { return Module.mindpeekPage.height; });

EM_JS(void, mindpeek_fill_rect, (int x, int y, int width, int height, int r, int g, int b), {
  Module.mindpeekPage.fill(x, y, width, height, "rgb(" + r + "," + g + "," + b + ")");
});

EM_JS(void, mindpeek_clear, (int r, int g, int b), {
  var page = Module.mindpeekPage;
  page.fill(0, 0, page.width, page.height, "rgb(" + r + "," + g + "," + b + ")");
});

EM_JS(double, mindpeek_text_width, (const char* text, int length, double px), {
  var page = Module.mindpeekPage;
  page.font(px);
  return page.ctx.measureText(UTF8ToString(text, length)).width;
});

// The face's ascent plus descent: the same for every text at one size.
EM_JS(double, mindpeek_line_height, (double px), {
  var page = Module.mindpeekPage;
  page.font(px);
  var metrics = page.ctx.measureText("A");
  return metrics.fontBoundingBoxAscent + metrics.fontBoundingBoxDescent;
});

EM_JS(void, mindpeek_draw_text,
      (int x, int y, const char* text, int length, double px, int r, int g, int b), {
  var page = Module.mindpeekPage;
  page.font(px);
  page.ctx.fillStyle = "rgb(" + r + "," + g + "," + b + ")";
  page.ctx.fillText(UTF8ToString(text, length), x, y + page.ascent);
});

// A picture is an image element above the canvas, hidden until placed
// visible. The elements, and with them the loading of their files, wait
// until the first screen is up: the first screen shows no picture, and its
// start should share the network and the page with nothing.
EM_JS(void, mindpeek_add_picture, (const char* file, int width, int height), {
  var page = Module.mindpeekPage;
  page.pictures.push({file: UTF8ToString(file), width: width, height: height});
  page.picture = function(id) {
    var picture = page.pictures[id];
    if (picture instanceof HTMLImageElement) return picture;
    var made = document.createElement("img");
    made.src = picture.file;
    made.width = picture.width;
    made.height = picture.height;
    made.alt = "";
    made.draggable = false;
    made.style.cssText = "position:fixed;display:none;image-rendering:pixelated;user-select:none";
    document.body.appendChild(made);
    return page.pictures[id] = made;
  };
});

EM_JS(void, mindpeek_load_pictures, (), {
  var page = Module.mindpeekPage;
  page.pictures.forEach(function(picture, id) { page.picture(id); });
});

EM_JS(void, mindpeek_place_picture, (int id, int left, int top, int visible), {
  var picture = Module.mindpeekPage.picture(id);
  picture.style.left = left + "px";
  picture.style.top = top + "px";
  picture.style.display = visible ? "block" : "none";
});

// Hands the backend to mindpeek_face_ready once the face to draw in is
// known. Without a face the trick is not drawn at all: one line takes the
// canvas's place and goes to the console.
EM_JS(void, mindpeek_await_face, (void* backend), {
  Module.mindpeekFace.then(function(family) {
    var page = Module.mindpeekPage;
    page.family = family;
    page.px = -1;
    page.canvas.dataset.face = family;
    _mindpeek_face_ready(backend);
  }, function(error) {
    var line = "mindpeek: " + error.message;
    console.error(line);
    var page = Module.mindpeekPage;
    var note = document.createElement("p");
    note.textContent = line;
    note.style.cssText = "position:fixed;left:0;top:0;margin:8px;color:#fff;font:16px sans-serif";
    page.canvas.replaceWith(note);
  });
});

// The moment the first screen is drawn, on the page's timeline and as an
// event on the window, for whatever the page does once the start is over.
EM_JS(void, mindpeek_mark_first_screen, (), {
  performance.mark("mindpeek:first-screen");
  dispatchEvent(new Event("mindpeek:first-screen"));
});

// A browser lets a script close only a window that a script opened; any other
// page stays open, black and empty.
EM_JS(void, mindpeek_close_page, (), {
  var page = Module.mindpeekPage;
  page.canvas.remove();
  page.pictures.forEach(function(picture) { if (picture.remove) picture.remove(); });
  page.pictures = [];
  window.close();
});

// clang-format on

constexpr double kPixelsPerPoint = 96.0 / 72.0;

int Length(std::string_view text) {
  return static_cast<int>(text.size());
}

EM_BOOL OnKeyDown(int, const EmscriptenKeyboardEvent* event, void* backend) {
  const std::int16_t keyCode = forms::web::KeyCodeOf(event->key, event->code, event->keyCode);
  static_cast<forms::web::WebBackend*>(backend)->KeyDown(
      keyCode, forms::web::ShiftOf(event->shiftKey, event->ctrlKey, event->altKey));
  // Every other key keeps its meaning to the browser (reload, zoom, tools).
  return keyCode == forms::kKeyReturn || keyCode == forms::kKeyEscape;
}

EM_BOOL OnMouseDown(int, const EmscriptenMouseEvent* event, void* backend) {
  if (event->button != 0) return EM_FALSE;
  static_cast<forms::web::WebBackend*>(backend)->MouseDown(event->clientX, event->clientY);
  return EM_FALSE;
}

EM_BOOL OnMouseUp(int, const EmscriptenMouseEvent* event, void* backend) {
  if (event->button != 0) return EM_FALSE;
  static_cast<forms::web::WebBackend*>(backend)->MouseUp(event->clientX, event->clientY);
  return EM_FALSE;
}

EM_BOOL OnResize(int, const EmscriptenUiEvent*, void*) {
  mindpeek_fit_page();
  return EM_FALSE;
}

void Listen(void* backend) {
  const char* document = EMSCRIPTEN_EVENT_TARGET_DOCUMENT;
  emscripten_set_keydown_callback(document, backend, EM_TRUE, backend ? OnKeyDown : nullptr);
  emscripten_set_mousedown_callback(document, backend, EM_TRUE, backend ? OnMouseDown : nullptr);
  emscripten_set_mouseup_callback(document, backend, EM_TRUE, backend ? OnMouseUp : nullptr);
  emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, backend, EM_FALSE,
                                 backend ? OnResize : nullptr);
}

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void mindpeek_face_ready(void* backend) {
  static_cast<forms::web::WebBackend*>(backend)->Begin();
}

namespace forms::web {

WebBackend::WebBackend(PageOptions options) : options_(std::move(options)) {
  mindpeek_open_page(options_.title);
}

double WebBackend::ClientWidth() const {
  return mindpeek_page_width();
}
double WebBackend::ClientHeight() const {
  return mindpeek_page_height();
}

void WebBackend::Show() {
  mindpeek_fit_page();
}

void WebBackend::Clear(Color color) {
  mindpeek_clear(color.r, color.g, color.b);
}

TextExtent WebBackend::MeasureText(std::string_view utf8, double points) {
  const double px = points * kPixelsPerPoint;
  auto [size, fresh] = measured_.try_emplace(points);
  Measured& measured = size->second;
  if (fresh) measured.lineHeight = mindpeek_line_height(px);
  auto width = measured.widths.find(utf8);
  if (width == measured.widths.end()) {
    width = measured.widths.emplace(utf8, mindpeek_text_width(utf8.data(), Length(utf8), px)).first;
  }
  return {width->second, measured.lineHeight};
}

void WebBackend::DrawText(int x, int y, std::string_view utf8, double points, Color color) {
  mindpeek_draw_text(x, y, utf8.data(), Length(utf8), points * kPixelsPerPoint, color.r, color.g,
                     color.b);
}

void WebBackend::FillRect(int x, int y, int width, int height, Color color) {
  mindpeek_fill_rect(x, y, width, height, color.r, color.g, color.b);
}

void WebBackend::AddPicture(const Image& image) {
  const std::size_t id = pictureCount_++;
  const char* file = id < options_.pictureFiles.size() ? options_.pictureFiles[id].c_str() : "";
  mindpeek_add_picture(file, image.width, image.height);
}

void WebBackend::PlacePicture(int id, int left, int top, bool visible) {
  mindpeek_place_picture(id, left, top, visible ? 1 : 0);
}

void WebBackend::Start(Form& form, FormEvents& events) {
  form_ = &form;
  events_ = &events;
  mindpeek_await_face(this);
}

void WebBackend::Begin() {
  form_->RaiseLoad(*events_);
  Present();
  if (!closed_) Listen(this);
}

void WebBackend::KeyDown(std::int16_t keyCode, int shift) {
  if (closed_) return;
  form_->RaiseKeyDown(*events_, keyCode, shift);
  Present();
}

void WebBackend::MouseDown(double x, double y) {
  if (closed_) return;
  form_->RaiseMouseDown(x, y);
}

void WebBackend::MouseUp(double x, double y) {
  if (closed_) return;
  form_->RaiseMouseUp(*events_, x, y);
  Present();
}

void WebBackend::Present() {
  if (form_->Ended()) {
    Close();
    return;
  }
  if (presented_) return;
  presented_ = true;
  mindpeek_mark_first_screen();
  mindpeek_load_pictures();
}

void WebBackend::Close() {
  if (closed_) return;
  closed_ = true;
  Listen(nullptr);
  mindpeek_close_page();
}

}  // namespace forms::web
