// Font lookup and fallback through fontconfig, in one place.
#include "forms/sdl/font_lookup.h"

#include <fontconfig/fontconfig.h>

#include <memory>

namespace forms::sdl {
namespace {

constexpr FcChar32 kCyrillicZhe = 0x0416;  // Ж: a face without it cannot show the texts
constexpr FcChar32 kLatinA = 'A';

struct PatternDeleter {
  void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;

// The face fontconfig picks for `name`, if it has Cyrillic and Latin letters
// and (when `monoOnly`) a fixed pitch.
std::optional<FontFile> Match(const char* name, bool monoOnly) {
  Pattern pattern(FcNameParse(reinterpret_cast<const FcChar8*>(name)));
  if (!pattern) return std::nullopt;
  FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());
  FcResult result = FcResultNoMatch;
  Pattern match(FcFontMatch(nullptr, pattern.get(), &result));
  if (!match || result != FcResultMatch) return std::nullopt;

  FcChar8* file = nullptr;
  FcCharSet* charset = nullptr;
  if (FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch) return std::nullopt;
  if (FcPatternGetCharSet(match.get(), FC_CHARSET, 0, &charset) != FcResultMatch ||
      !FcCharSetHasChar(charset, kCyrillicZhe) || !FcCharSetHasChar(charset, kLatinA)) {
    return std::nullopt;
  }
  int spacing = FC_PROPORTIONAL;
  FcPatternGetInteger(match.get(), FC_SPACING, 0, &spacing);
  if (monoOnly && spacing < FC_MONO) return std::nullopt;

  FontFile found;
  found.path = reinterpret_cast<const char*>(file);
  FcPatternGetInteger(match.get(), FC_INDEX, 0, &found.index);
  FcChar8* family = nullptr;
  if (FcPatternGetString(match.get(), FC_FAMILY, 0, &family) == FcResultMatch) {
    found.family = reinterpret_cast<const char*>(family);
  }
  return found;
}

}  // namespace

std::optional<FontFile> FindWindowFont(std::string& why) {
  if (!FcInit()) {
    why = "fontconfig could not be initialised";
    return std::nullopt;
  }
  std::optional<FontFile> found = Match("Lucida Console:lang=ru", false);
  // fontconfig falls back silently to any face; only the real family counts.
  if (!found || found->family != "Lucida Console") {
    found = Match("monospace:lang=ru:spacing=mono", true);
  }
  // The face is looked up once; fontconfig's caches are not needed after.
  FcFini();
  if (!found) why = "no monospaced face with Cyrillic letters is installed";
  return found;
}

}  // namespace forms::sdl
