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

#include "forms/fatal.h"
#include "forms/fonts/screen_text.h"

namespace forms::fonts {

// What a back end learnt of a face from the face itself.
struct FaceClaims {
  bool monospaced = false;
  bool cyrillic = false;
};

// Why a face that claims so cannot be the window's, if it cannot. Only a
// reason that is shown is put into words (ClaimRefused): a lookup that passes
// over faces reads no catalogue.
enum class ClaimFault { kProportional, kNoCyrillic };
inline std::optional<ClaimFault> RefusedForItsClaims(const FaceClaims& claims) {
  if (!claims.monospaced) return ClaimFault::kProportional;
  if (!claims.cyrillic) return ClaimFault::kNoCyrillic;
  return std::nullopt;
}
inline Said ClaimRefused(ClaimFault fault) {
  return fault == ClaimFault::kProportional ? Say("it is proportional")
                                            : Say("it has no Cyrillic letters");
}

// A size as the reasons name it: "8.25", "14".
inline std::string Points(double points) {
  std::ostringstream out;
  out << points;
  return out.str();
}

// Why `letter` fails the check at `points`, for each way a letter can fail.
enum class LetterFault { kMissing, kDoesNotLoad, kNoWidth, kDoesNotDraw, kNoInk };
inline Said LetterFailed(LetterFault fault, const ProbeLetter& letter, double points) {
  const std::string size = Points(points);
  switch (fault) {
    case LetterFault::kMissing:
      return Say("it has no \"%s\" at %s pt", letter.utf8, size);
    case LetterFault::kDoesNotLoad:
      return Say("\"%s\" does not load at %s pt", letter.utf8, size);
    case LetterFault::kNoWidth:
      return Say("\"%s\" has no width at %s pt", letter.utf8, size);
    case LetterFault::kDoesNotDraw:
      return Say("\"%s\" does not draw at %s pt", letter.utf8, size);
    case LetterFault::kNoInk:
      break;
  }
  return Say("\"%s\" draws nothing at %s pt", letter.utf8, size);
}

}  // namespace forms::fonts
