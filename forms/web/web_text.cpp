// The page's text layout from the face's metrics.
#include "forms/web/web_text.h"

#include <cmath>

#include "forms/web/face_metrics.h"

namespace forms::web {

FaceMetrics BuiltInFace() {
  return {kFaceAdvance / kFaceUnitsPerEm, kFaceAscent / kFaceUnitsPerEm,
          kFaceDescent / kFaceUnitsPerEm};
}

int CharacterCount(std::string_view utf8) {
  int count = 0;
  // Every byte but a continuation byte (10xxxxxx) starts a character.
  for (const char c : utf8) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  return count;
}

TextExtent Measure(const FaceMetrics& face, std::string_view utf8, double px) {
  return {CharacterCount(utf8) * face.advance * px, (face.ascent + face.descent) * px};
}

int BaselineOffset(const FaceMetrics& face, double px) {
  return static_cast<int>(std::lround(face.ascent * px));
}

}  // namespace forms::web
