// How the program ends on a platform failure where its one line on stderr is
// all a person needs: a terminal, a desktop's log, the browser's console. The
// line is in the person's language: GNU gettext's catalogue on Linux, the
// catalogue built in for the browser, whose language the page's runtime
// gives as LANG (the browser's first language).
#include "forms/fatal.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "forms/fatal_text.h"
#include "forms/stderr_lock.h"

#if defined(__EMSCRIPTEN__)
#include "po/catalogue_lookup.h"
#else
#include <libintl.h>
#include <sys/stat.h>

#include <clocale>
#include <cstring>
#endif

namespace forms {
namespace {

#if defined(__EMSCRIPTEN__)

const char* Lookup(const char* english) {
  static const catalogue::Language* const language = catalogue::LanguageNamed(std::getenv("LANG"));
  return catalogue::Find(language, english);
}

#else

constexpr char kDomain[] = "mindpeek";

// Where the catalogues are: share/locale beside the program's own folder, as
// the package installs it (/usr/games, /usr/share/locale), as `cmake
// --install` does (bin/, share/locale) and as the build leaves it (app/,
// share/locale); else where this build was to be installed. In `folder`,
// without the heap: the line is looked up when memory has run out too.
const char* CatalogueFolder(char (&folder)[4096]) {
  constexpr char kBeside[] = "../share/locale";
  const ssize_t length = readlink("/proc/self/exe", folder, sizeof folder - sizeof kBeside);
  if (length > 0) {
    folder[length] = '\0';
    if (char* slash = std::strrchr(folder, '/')) {
      std::memcpy(slash + 1, kBeside, sizeof kBeside);
      struct stat found {};
      if (stat(folder, &found) == 0 && S_ISDIR(found.st_mode)) return folder;
    }
  }
#ifdef MINDPEEK_LOCALEDIR
  return MINDPEEK_LOCALEDIR;
#else
  return "/usr/share/locale";
#endif
}

// Only the messages' language is taken from the environment, and only when a
// message is needed: the trick itself formats nothing by locale, and reads no
// locale files while it plays. The texts come as UTF-8 whatever the
// environment's character set, as the rest of the program writes them.
// The language is set again at each message: SDL's start on X11 puts the
// whole locale back as it found it, which may be from before a message was
// looked up on the face search's thread.
const char* Lookup(const char* english) {
  std::setlocale(LC_MESSAGES, "");
  static const bool opened = [] {
    char folder[4096];
    bindtextdomain(kDomain, CatalogueFolder(folder));
    bind_textdomain_codeset(kDomain, "UTF-8");
    return true;
  }();
  (void)opened;
  return dgettext(kDomain, english);
}

#endif

}  // namespace

const char* Translated(const char* english) {
  // gettext keeps "" for its catalogue's own header.
  if (!english || !*english) return english;
  return Lookup(english);
}

bool Show(std::string_view text, Stream stream) {
  std::FILE* file = stream == Stream::kOutput ? stdout : stderr;
  // --help piped into a closed pipe, or a full disk, is an error like any other.
  return std::fwrite(text.data(), 1, text.size(), file) == text.size() && std::fflush(file) == 0;
}

std::recursive_mutex& StderrLock() {
  static std::recursive_mutex lock;
  return lock;
}

void DieFilling(const char* what, const char* why, std::initializer_list<Argument> arguments) {
  // Never into a capture of stderr that another thread holds: the line waits
  // for stderr to be put back.
  StderrLock().lock();
  // Nothing here allocates but what gettext may: should that fail, the new
  // handler comes back here, and memory is what ran out.
  static bool dying = false;
  if (dying) {
    constexpr char kOutOfMemory[] = "mindpeek: out of memory\n";
    const ssize_t written = write(STDERR_FILENO, kOutOfMemory, sizeof kOutOfMemory - 1);
    (void)written;
    std::_Exit(1);
  }
  dying = true;
  char line[kLongestLine + 1];
  const std::size_t length = WriteFatalLine(line, sizeof line - 1, what, why, arguments);
  line[length] = '\n';
  // One write, unbuffered: nothing to allocate, and the line is whole.
  const ssize_t written = write(STDERR_FILENO, line, length + 1);
  (void)written;
  std::_Exit(1);
}

}  // namespace forms
