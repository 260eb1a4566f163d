// Font lookup and fallback through fontconfig, in one place.
#include "forms/sdl/font_lookup.h"

#include <fontconfig/fontconfig.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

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

Pattern Prepared(FcConfig* config, const char* name) {
  Pattern pattern(FcNameParse(reinterpret_cast<const FcChar8*>(name)));
  if (!pattern) return nullptr;
  FcConfigSubstitute(config, pattern.get(), FcMatchPattern);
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

// Every face that the configuration's font directories hold. fontconfig's own
// way to list them (FcInit) writes a new cache file for every directory whose
// cache is missing or out of date, and the program leaves no file behind: so
// a directory is read from its cache where that is valid, and otherwise
// scanned here without caching it.
class Faces {
 public:
  explicit Faces(FcConfig* config) : config_(config) {
    FcStrList* dirs = FcConfigGetFontDirs(config);
    while (FcChar8* dir = FcStrListNext(dirs)) Add(reinterpret_cast<const char*>(dir), 0);
    FcStrListDone(dirs);
  }
  ~Faces() {
    for (FcFontSet* set : sets_) FcFontSetDestroy(set);
  }
  Faces(const Faces&) = delete;
  Faces& operator=(const Faces&) = delete;

  FcFontSet** Sets() { return sets_.data(); }
  int Count() const { return static_cast<int>(sets_.size()); }
  bool Empty() const { return sets_.empty(); }

 private:
  void Add(const std::string& dir, int depth) {
    // Directories can link back to their parents.
    constexpr int kDeepest = 16;
    if (depth > kDeepest || !visited_.insert(dir).second) return;
    std::vector<std::string> subdirs;
    const auto* name = reinterpret_cast<const FcChar8*>(dir.c_str());
    if (FcCache* cache = FcDirCacheLoad(name, config_, nullptr)) {
      sets_.push_back(FcCacheCopySet(cache));
      for (int i = 0; i < FcCacheNumSubdir(cache); ++i) {
        subdirs.emplace_back(reinterpret_cast<const char*>(FcCacheSubdir(cache, i)));
      }
      FcDirCacheUnload(cache);
    } else {
      FcFontSet* scanned = FcFontSetCreate();
      std::error_code error;
      for (const auto& entry : std::filesystem::directory_iterator(
               dir, std::filesystem::directory_options::skip_permission_denied, error)) {
        std::error_code ignored;
        if (entry.is_directory(ignored)) {
          subdirs.push_back(entry.path().string());
        } else if (entry.is_regular_file(ignored)) {
          int count = 0;
          FcFreeTypeQueryAll(reinterpret_cast<const FcChar8*>(entry.path().c_str()),
                             static_cast<unsigned>(-1), nullptr, &count, scanned);
        }
      }
      sets_.push_back(scanned);
    }
    for (const std::string& subdir : subdirs) Add(subdir, depth + 1);
  }

  FcConfig* config_;
  std::vector<FcFontSet*> sets_;
  std::set<std::string> visited_;
};

// The face fontconfig picks for `name`, if it is usable.
std::optional<FontFile> Match(FcConfig* config, Faces& faces, const char* name) {
  const Pattern pattern = Prepared(config, name);
  if (!pattern || faces.Empty()) return std::nullopt;
  FcResult result = FcResultNoMatch;
  Pattern match(FcFontSetMatch(config, faces.Sets(), faces.Count(), pattern.get(), &result));
  if (!match || result != FcResultMatch) return std::nullopt;
  return Usable(match.get(), false);
}

// The first face in fontconfig's order of preference for `name` that has a
// fixed pitch and the letters. A match is no help here: fontconfig fills in
// what the pattern asked for and the face does not say of itself, so the
// match for "spacing=mono" claims a fixed pitch for a proportional face too.
std::optional<FontFile> Monospaced(FcConfig* config, Faces& faces, const char* name) {
  const Pattern pattern = Prepared(config, name);
  if (!pattern || faces.Empty()) return std::nullopt;
  FcResult result = FcResultNoMatch;
  const std::unique_ptr<FcFontSet, FontSetDeleter> sorted(
      FcFontSetSort(config, faces.Sets(), faces.Count(), pattern.get(), FcFalse, nullptr, &result));
  if (!sorted) return std::nullopt;
  for (int i = 0; i < sorted->nfont; ++i) {
    if (std::optional<FontFile> face = Usable(sorted->fonts[i], true)) return face;
  }
  return std::nullopt;
}

}  // namespace

std::optional<FontFile> FindWindowFont(std::string& why) {
  // The configuration only: the faces are listed by Faces, not by fontconfig.
  FcConfig* config = FcInitLoadConfig();
  if (!config) {
    why = "fontconfig could not be initialised";
    return std::nullopt;
  }
  std::optional<FontFile> found;
  {
    Faces faces(config);
    found = Match(config, faces, "Lucida Console:lang=ru");
    // fontconfig falls back silently to any face; only the real family counts.
    if (!found || found->family != "Lucida Console") {
      found = Monospaced(config, faces, "monospace:lang=ru:spacing=mono");
    }
  }
  // The face is looked up once; fontconfig is not needed after.
  FcConfigDestroy(config);
  FcFini();
  if (!found) why = "no monospaced face with Cyrillic letters is installed";
  return found;
}

}  // namespace forms::sdl
