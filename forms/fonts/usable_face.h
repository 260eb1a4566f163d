// The one rule for the window's face, whichever back end looks for it: a face
// is usable where it is monospaced (the table's columns and every centred
// line are laid out from one advance), has Cyrillic letters (the texts are
// Russian), and draws each of the probe letters at each of the screens'
// sizes (screen_text.h). A face of the name the window asks for
// (kFaceName) is held to the same rule as any stand-in.
#pragma once

#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "forms/fonts/screen_text.h"

namespace forms::fonts {

// What a back end learnt of a face from the face itself.
struct FaceClaims {
  bool monospaced = false;
  bool cyrillic = false;
};

// Why a face that claims so cannot be the window's, if it cannot: "it is
// proportional", "it has no Cyrillic letters".
inline std::optional<std::string> RefusedForItsClaims(const FaceClaims& claims) {
  if (!claims.monospaced) return "it is proportional";
  if (!claims.cyrillic) return "it has no Cyrillic letters";
  return std::nullopt;
}

// How a letter that fails the check is named in the reason, and at which
// size: "\"Ж\" draws nothing at 8.25 pt".
inline std::string Quoted(const ProbeLetter& letter) {
  // Appended, not a literal + a temporary: GCC 12 at -O3 warns falsely of
  // overlapping copies there (its bug 105329).
  std::string quoted(1, '"');
  quoted += letter.utf8;
  quoted += '"';
  return quoted;
}
inline std::string AtSize(double points) {
  std::ostringstream out;
  out << " at " << points << " pt";
  return out.str();
}

}  // namespace forms::fonts
