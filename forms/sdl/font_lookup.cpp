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

struct FontSetDeleter {
  void operator()(FcFontSet* s) const { FcFontSetDestroy(s); }
};

Pattern Prepared(const char* name) {
  Pattern pattern(FcNameParse(reinterpret_cast<const FcChar8*>(name)));
  if (!pattern) return nullptr;
  FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());
  return pattern;
}

// `face` as a font file, if it has Cyrillic and Latin letters and (when
// `monoOnly`) a fixed pitch.
std::optional<FontFile> Usable(FcPattern* face, bool monoOnly) {
  FcChar8* file = nullptr;
  FcCharSet* charset = nullptr;
  if (FcPatternGetString(face, FC_FILE, 0, &file) != FcResultMatch) return std::nullopt;
  if (FcPatternGetCharSet(face, FC_CHARSET, 0, &charset) != FcResultMatch ||
      !FcCharSetHasChar(charset, kCyrillicZhe) || !FcCharSetHasChar(charset, kLatinA)) {
    return std::nullopt;
  }
  int spacing = FC_PROPORTIONAL;
  FcPatternGetInteger(face, FC_SPACING, 0, &spacing);
  if (monoOnly && spacing < FC_MONO) return std::nullopt;

  FontFile found;
  found.path = reinterpret_cast<const char*>(file);
  FcPatternGetInteger(face, FC_INDEX, 0, &found.index);
  FcChar8* family = nullptr;
  if (FcPatternGetString(face, FC_FAMILY, 0, &family) == FcResultMatch) {
    found.family = reinterpret_cast<const char*>(family);
  }
  return found;
}

// The face fontconfig picks for `name`, if it is usable.
std::optional<FontFile> Match(const char* name) {
  const Pattern pattern = Prepared(name);
  if (!pattern) return std::nullopt;
  FcResult result = FcResultNoMatch;
  Pattern match(FcFontMatch(nullptr, pattern.get(), &result));
  if (!match || result != FcResultMatch) return std::nullopt;
  return Usable(match.get(), false);
}

// The first face in fontconfig's order of preference for `name` that has a
// fixed pitch and the letters. A match is no help here: fontconfig fills in
// what the pattern asked for and the face does not say of itself, so the
// match for "spacing=mono" claims a fixed pitch for a proportional face too.
std::optional<FontFile> Monospaced(const char* name) {
  const Pattern pattern = Prepared(name);
  if (!pattern) return std::nullopt;
  FcResult result = FcResultNoMatch;
  const std::unique_ptr<FcFontSet, FontSetDeleter> faces(
      FcFontSort(nullptr, pattern.get(), FcFalse, nullptr, &result));
  if (!faces) return std::nullopt;
  for (int i = 0; i < faces->nfont; ++i) {
    if (std::optional<FontFile> face = Usable(faces->fonts[i], true)) return face;
  }
  return std::nullopt;
}

}  // namespace

std::optional<FontFile> FindWindowFont(std::string& why) {
  if (!FcInit()) {
    why = "fontconfig could not be initialised";
    return std::nullopt;
  }
  std::optional<FontFile> found = Match("Lucida Console:lang=ru");
  // fontconfig falls back silently to any face; only the real family counts.
  if (!found || found->family != "Lucida Console") {
    found = Monospaced("monospace:lang=ru:spacing=mono");
  }
  // The face is looked up once; fontconfig's caches are not needed after.
  FcFini();
  if (!found) why = "no monospaced face with Cyrillic letters is installed";
  return found;
}

}  // namespace forms::sdl
