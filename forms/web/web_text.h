// The page's text layout, from the face's own metrics rather than from the
// browser's canvas: every engine measures a face its own way (whole pixels in
// one, other line boxes in another), so a layout taken from them differs from
// engine to engine. With one advance for every glyph, a text is as wide as
// its characters' count of advances, and each glyph stands at its own place.
#pragma once

#include <string_view>

#include "forms/form.h"

namespace forms::web {

// A monospaced face's metrics in ems: the advance of every glyph, and the
// line's ascent above the baseline and descent below it.
struct FaceMetrics {
  double advance = 0;
  double ascent = 0;
  double descent = 0;
};

// The page's own face, as its file gives it (written into the build).
FaceMetrics BuiltInFace();

// The characters of a UTF-8 text: each takes one advance.
int CharacterCount(std::string_view utf8);

// The text's width (its advances) and height (the line) at `px` pixels.
TextExtent Measure(const FaceMetrics& face, std::string_view utf8, double px);

// How far below the top of its line a text's baseline lies, at `px` device
// pixels: on a whole device pixel, so that every engine puts it in the same
// row.
int BaselineOffset(const FaceMetrics& face, double px);

}  // namespace forms::web
