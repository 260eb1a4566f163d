// Font lookup and fallback through fontconfig, in one place, and the check
// that a face found so really draws.
#include "forms/fonts/font_lookup.h"

#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "forms/face.h"
#include "forms/fonts/open_face.h"
#include "forms/fonts/screen_text.h"
#include "forms/fonts/usable_face.h"
#include "forms/stderr_lock.h"

namespace forms::fonts {
namespace {

constexpr FcChar32 kCyrillicZhe = 0x0416;  // Ж: a face without it cannot show the texts
constexpr FcChar32 kLatinA = 'A';

// SDL2_ttf takes whole points; at a quarter of the pixel density a size in
// quarter points is exact (8.25 pt -> 33 at 24 dpi -> 11 px).
constexpr int kQuarterPointDpi = kLogicalDpi / 4;

struct PatternDeleter {
  void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;

struct FontSetDeleter {
  void operator()(FcFontSet* s) const { FcFontSetDestroy(s); }
};

// fontconfig says nothing when it runs out of memory: it returns null where
// its answer would be, and the lookup would go on as if there were no faces.
// Where null can only mean that, it is said so.
template <typename T>
T* Allocated(T* made) {
  if (!made) throw std::bad_alloc();
  return made;
}

Pattern Prepared(FcConfig* config, const char* name) {
  // The program's own names always parse.
  Pattern pattern(Allocated(FcNameParse(reinterpret_cast<const FcChar8*>(name))));
  FcConfigSubstitute(config, pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());
  return pattern;
}

// `face` as a font file, if what it claims of itself makes it usable: a
// fixed pitch, Cyrillic letters (and Latin ones).
std::optional<FontFile> Usable(FcPattern* face) {
  FcChar8* file = nullptr;
  FcCharSet* charset = nullptr;
  if (FcPatternGetString(face, FC_FILE, 0, &file) != FcResultMatch) return std::nullopt;
  int spacing = FC_PROPORTIONAL;
  FcPatternGetInteger(face, FC_SPACING, 0, &spacing);
  FaceClaims claims;
  claims.monospaced = spacing >= FC_MONO;
  claims.cyrillic = FcPatternGetCharSet(face, FC_CHARSET, 0, &charset) == FcResultMatch &&
                    FcCharSetHasChar(charset, kCyrillicZhe) && FcCharSetHasChar(charset, kLatinA);
  if (RefusedForItsClaims(claims)) return std::nullopt;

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
    FcStrList* dirs = Allocated(FcConfigGetFontDirs(config));
    while (FcChar8* dir = FcStrListNext(dirs)) Add(reinterpret_cast<const char*>(dir));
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
  void Add(const std::string& dir) {
    // Folders can link back to themselves and their parents, under any name:
    // a folder is read once, whichever path reaches it.
    struct stat folder {};
    if (stat(dir.c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode)) return;
    if (!visited_.emplace(folder.st_dev, folder.st_ino).second) return;
    std::vector<std::string> subdirs;
    const auto* name = reinterpret_cast<const FcChar8*>(dir.c_str());
    if (FcCache* cache = FcDirCacheLoad(name, config_, nullptr)) {
      sets_.push_back(FcCacheCopySet(cache));
      for (int i = 0; i < FcCacheNumSubdir(cache); ++i) {
        subdirs.emplace_back(reinterpret_cast<const char*>(FcCacheSubdir(cache, i)));
      }
      FcDirCacheUnload(cache);
    } else {
      FcFontSet* scanned = Allocated(FcFontSetCreate());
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
    for (const std::string& subdir : subdirs) Add(subdir);
  }

  FcConfig* config_;
  std::vector<FcFontSet*> sets_;
  std::set<std::pair<dev_t, ino_t>> visited_;
};

// The face fontconfig picks for `name`, if it is usable.
std::optional<FontFile> Match(FcConfig* config, Faces& faces, const char* name) {
  const Pattern pattern = Prepared(config, name);
  if (!pattern || faces.Empty()) return std::nullopt;
  FcResult result = FcResultNoMatch;
  Pattern match(FcFontSetMatch(config, faces.Sets(), faces.Count(), pattern.get(), &result));
  if (!match || result != FcResultMatch) return std::nullopt;
  return Usable(match.get());
}

// The faces in fontconfig's order of preference for `name` that are usable. A match is no help
// here: fontconfig fills in what the pattern asked for and the face does not say of itself, so the
// match for "spacing=mono" claims a fixed pitch for a proportional face too.
std::vector<FontFile> Monospaced(FcConfig* config, Faces& faces, const char* name) {
  std::vector<FontFile> found;
  const Pattern pattern = Prepared(config, name);
  if (!pattern || faces.Empty()) return found;
  FcResult result = FcResultNoMatch;
  const std::unique_ptr<FcFontSet, FontSetDeleter> sorted(
      FcFontSetSort(config, faces.Sets(), faces.Count(), pattern.get(), FcFalse, nullptr, &result));
  if (!sorted) return found;
  for (int i = 0; i < sorted->nfont; ++i) {
    if (std::optional<FontFile> face = Usable(sorted->fonts[i])) found.push_back(*face);
  }
  return found;
}

// What fontconfig says of its configuration while it reads it. fontconfig
// writes its complaints ("Fontconfig error: ...") straight to stderr, and
// goes on with its built-in defaults: a configuration it cannot read may still
// yield a usable face, and then nobody needs to hear of it; if none is found,
// the complaints are the reason worth telling. So stderr goes to a file in
// memory while fontconfig works, and comes back after.
class Complaints {
 public:
  Complaints() : held_(StderrLock()) {
    // One descriptor more while fontconfig works, the saved stderr: the file
    // in memory is held by stderr itself. fontconfig opens its configuration's
    // files nested, and the program may have few descriptors to spare.
    std::fflush(stderr);
    saved_ = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    if (saved_ < 0) return;
    const int file = memfd_create("fontconfig complaints", MFD_CLOEXEC);
    if (file < 0 || dup2(file, STDERR_FILENO) < 0) {
      if (file >= 0) close(file);
      Restore();
      return;
    }
    close(file);
    capturing_ = true;
    // The one line of a failure would go into the file too: meanwhile an
    // allocation that fails throws, and the lookup ends, stderr back, before
    // the line is written.
    newHandler_ = std::set_new_handler(nullptr);
  }
  ~Complaints() { Restore(); }
  Complaints(const Complaints&) = delete;
  Complaints& operator=(const Complaints&) = delete;

  // Every complaint, without fontconfig's own prefix, joined by "; ".
  std::string Told() {
    // The first lines are the cause; later ones repeat it.
    char told[1024];
    ssize_t length = 0;
    if (capturing_) {
      ssize_t got = 0;
      while (length < static_cast<ssize_t>(sizeof told) &&
             (got = pread(STDERR_FILENO, told + length,
                          sizeof told - static_cast<std::size_t>(length), length)) > 0) {
        length += got;
      }
    }
    Restore();
    std::string joined;
    std::string_view rest(told, static_cast<std::size_t>(length));
    while (!rest.empty()) {
      const std::size_t end = std::min(rest.find('\n'), rest.size());
      std::string_view line = rest.substr(0, end);
      rest.remove_prefix(std::min(end + 1, rest.size()));
      for (const std::string_view prefix : {"Fontconfig error: ", "Fontconfig warning: "}) {
        if (line.starts_with(prefix)) line.remove_prefix(prefix.size());
      }
      if (!line.empty()) {
        if (!joined.empty()) joined += "; ";
        joined += line;
      }
    }
    return joined;
  }

 private:
  void Restore() {
    if (saved_ >= 0) {
      dup2(saved_, STDERR_FILENO);
      close(saved_);
      saved_ = -1;
      if (capturing_) std::set_new_handler(newHandler_);
      capturing_ = false;
    }
    if (held_.owns_lock()) held_.unlock();
  }
  std::unique_lock<std::recursive_mutex> held_;
  std::new_handler newHandler_ = nullptr;
  int saved_ = -1;
  bool capturing_ = false;
};

// The faces to try, best first: the real kFaceName, then the
// monospaced faces with Cyrillic, each once. What fontconfig complained of
// on the way is left in `complaints`; `started` says whether it started.
std::vector<FontFile> Candidates(std::string& complaints, bool& started) {
  std::vector<FontFile> candidates;
  Complaints heard;
  // The configuration only: the faces are listed by Faces, not by fontconfig.
  FcConfig* config = FcInitLoadConfig();
  if (config) {
    {
      Faces faces(config);
      std::optional<FontFile> named =
          Match(config, faces, (std::string(kFaceName) + ":lang=ru").c_str());
      // fontconfig falls back silently to any face; only the real family counts.
      if (named && named->family == kFaceName) candidates.push_back(*named);
      for (FontFile& face : Monospaced(config, faces, "monospace:lang=ru:spacing=mono")) {
        const bool seen = std::any_of(candidates.begin(), candidates.end(), [&](const FontFile& f) {
          return f.path == face.path && f.index == face.index;
        });
        if (!seen) candidates.push_back(std::move(face));
      }
    }
    // The face is looked up once; fontconfig is not needed after.
    FcConfigDestroy(config);
    FcFini();
  }
  complaints = heard.Told();
  started = config != nullptr;
  return candidates;
}

// The whole file at `path`, or null with `why` filled.
std::shared_ptr<const std::vector<unsigned char>> ReadFile(const std::string& path,
                                                           std::optional<Said>& why) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    why = Say("it cannot be read: %s", std::strerror(errno));
    return nullptr;
  }
  auto bytes = std::make_shared<std::vector<unsigned char>>();
  std::error_code unknown;
  const auto size = std::filesystem::file_size(path, unknown);
  if (!unknown) bytes->reserve(size);
  unsigned char chunk[1 << 16];
  size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
    bytes->insert(bytes->end(), chunk, chunk + got);
  }
  const bool failed = std::ferror(file) != 0;
  const int error = errno;
  std::fclose(file);
  if (failed) {
    why = Say("it cannot be read: %s", std::strerror(error));
    return nullptr;
  }
  if (bytes->empty()) {
    why = Say("the file is empty");
    return nullptr;
  }
  return bytes;
}

// SDL2_ttf's size for `points`, at kQuarterPointDpi.
int TtfSize(double points) {
  const int quarters = QuarterPoints(points);
  return quarters < 1 ? 1 : quarters;
}

// Whether `letter` loads, has a width and leaves ink in `font`; else why not.
std::optional<LetterFault> Draws(TTF_Font* font, const ProbeLetter& letter) {
  if (!TTF_GlyphIsProvided32(font, letter.codePoint)) return LetterFault::kMissing;
  int advance = 0;
  if (TTF_GlyphMetrics32(font, letter.codePoint, nullptr, nullptr, nullptr, nullptr, &advance) !=
      0) {
    return LetterFault::kDoesNotLoad;
  }
  if (advance <= 0) return LetterFault::kNoWidth;
  SDL_Surface* glyph =
      TTF_RenderGlyph32_Blended(font, letter.codePoint, SDL_Color{255, 255, 255, 255});
  if (!glyph) return LetterFault::kDoesNotDraw;
  bool ink = false;
  for (int y = 0; y < glyph->h && !ink; ++y) {
    const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(glyph->pixels) +
                                                      y * glyph->pitch);
    for (int x = 0; x < glyph->w && !ink; ++x) ink = (row[x] >> 24) != 0;
  }
  SDL_FreeSurface(glyph);
  if (!ink) return LetterFault::kNoInk;
  return std::nullopt;
}

// Whether `face` draws the screens' letters at the screens' sizes; else why not.
bool DrawsEverySize(const FontFile& face, std::optional<Said>& why) {
  // One face, sized anew for each size: opening it once is the cost.
  TTF_Font* font = OpenFace(face, kTextSizes[0]);
  if (!font) {
    why = Say("SDL2_ttf cannot open it: %s", TTF_GetError());
    return false;
  }
  bool draws = true;
  for (const double points : kTextSizes) {
    if (TTF_SetFontSizeDPI(font, TtfSize(points), kQuarterPointDpi, kQuarterPointDpi) != 0) {
      why = Say("SDL2_ttf cannot size it: %s", TTF_GetError());
      draws = false;
      break;
    }
    for (const ProbeLetter& letter : kProbeLetters) {
      if (const std::optional<LetterFault> fault = Draws(font, letter)) {
        why = LetterFailed(*fault, letter, points);
        draws = false;
        break;
      }
    }
    if (!draws) break;
  }
  TTF_CloseFont(font);
  return draws;
}

}  // namespace

TTF_Font* OpenFace(const FontFile& face, double points) {
  if (!face.bytes || face.bytes->empty()) {
    TTF_SetError("the face's file was not read");
    return nullptr;
  }
  SDL_RWops* bytes = SDL_RWFromConstMem(face.bytes->data(), static_cast<int>(face.bytes->size()));
  if (!bytes) return nullptr;
  TTF_Font* font = TTF_OpenFontIndexDPIRW(bytes, 1, TtfSize(points), face.index, kQuarterPointDpi,
                                          kQuarterPointDpi);
  // Layout adds advances; kerning would move glyphs away from that sum.
  if (font) TTF_SetFontKerning(font, 0);
  return font;
}

std::optional<FontFile> FindWindowFont(std::string& why) {
  std::string complaints;
  bool started = false;
  std::vector<FontFile> candidates = Candidates(complaints, started);
  if (!started) {
    why = Say("fontconfig could not start: %s", complaints).Text();
    return std::nullopt;
  }
  if (candidates.empty()) {
    why = complaints.empty()
              ? Say("no monospaced face with Cyrillic letters is installed; the package "
                    "fonts-dejavu-core brings one (apt-get install fonts-dejavu-core)")
                    .Text()
              : Say("fontconfig finds no monospaced face with Cyrillic letters, and says of its "
                    "configuration: %s",
                    complaints)
                    .Text();
    return std::nullopt;
  }
  if (!TTF_WasInit() && TTF_Init() != 0) {
    why = Say("%s failed: %s", "TTF_Init", TTF_GetError()).Text();
    return std::nullopt;
  }
  // A face that fails is passed over for the next; if none draws, the first
  // one's fault is the one worth telling.
  std::optional<Said> first;
  for (FontFile& face : candidates) {
    std::optional<Said> fault;
    face.bytes = ReadFile(face.path, fault);
    if (face.bytes && DrawsEverySize(face, fault)) return std::move(face);
    if (!first) first = Say("the face in %s: %s", face.path, *fault);
  }
  why = candidates.size() > 1 ? Say("%s (nor do the %s other faces draw)", *first,
                                    std::to_string(candidates.size() - 1))
                                    .Text()
                              : first->Text();
  return std::nullopt;
}

}  // namespace forms::fonts
