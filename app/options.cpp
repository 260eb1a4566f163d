// The command line and the texts it answers with, from the message catalogue.
#include "app/options.h"

#include <cstdio>

#include "forms/fatal.h"

namespace app {
namespace {

// The argument as the line shows it: bytes that a terminal would take as
// controls are written as escapes, so that an argument cannot rewrite the
// screen it is shown on.
std::string Shown(const std::string& argument) {
  std::string shown;
  for (const char c : argument) {
    // Read as unsigned, since a signed char would make every byte from 0x80 up negative and so
    // below 0x20: the UTF-8 bytes of a Cyrillic argument would then be escaped instead of shown.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      // An escape takes four characters and the terminator: a tab, 0x09, becomes \x09.
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      shown += escaped;
    } else {
      shown += c;
    }
  }
  return shown;
}

}  // namespace

Options ReadOptions(const std::vector<std::string>& arguments) {
  Options options;
  for (const std::string& argument : arguments) {
    Request request = Request::kUnknown;
    if (argument == "--help" || argument == "-h") request = Request::kHelp;
    if (argument == "--version") request = Request::kVersion;
    // One unknown argument outweighs whatever was asked for before it: "--help foo" is refused,
    // naming foo.
    if (request == Request::kUnknown) return {Request::kUnknown, argument};
    // The first one asked for is answered.
    if (options.request == Request::kPlay) options.request = request;
  }
  return options;
}

std::optional<int> AnswerCommandLine(const std::vector<std::string>& arguments) {
  const Options options = ReadOptions(arguments);
  switch (options.request) {
    case Request::kHelp:
      // An answer that could not be shown turns the exit status into 1.
      return forms::Show(Help(), forms::Stream::kOutput) ? 0 : 1;
    case Request::kVersion:
      return forms::Show(Version(), forms::Stream::kOutput) ? 0 : 1;
    case Request::kUnknown:
      // The result is not looked at here: the status is kUsageStatus whether or not the line could
      // be shown.
      forms::Show(UnknownOption(options.unknown), forms::Stream::kError);
      return kUsageStatus;
    case Request::kPlay:
      break;
  }
  return std::nullopt;
}

std::string Help() {
  using forms::Translated;
  std::string help = Translated("Usage: mindpeek [--help | --version]");
  // The blank lines between sections are added here, outside the translated texts, so no
  // translation has to carry them.
  help += "\n\n";
  help += Translated(
      "A full-screen mind-reading trick, in Russian. Think of a two-digit number,\n"
      "subtract its two digits from it, find the result in the table and keep the\n"
      "letter beside it in mind, then click the three glowing thought teleporters:\n"
      "the program shows your letter. With no option it opens its window over the\n"
      "whole screen.");
  help += "\n\n";
  help += Translated(
      "Keys:\n"
      "  Enter    start; play again once the letter is shown\n"
      "  Escape   leave at once, on any screen");
  help += "\n\n";
  help += Translated(
      "Options:\n"
      "  -h, --help   print this help and exit\n"
      "  --version    print the version and exit");
  help += "\n\n";
#ifdef _WIN32
  help += Translated(
      "Language:\n"
      "  These messages are in Russian where Windows' display language is\n"
      "  Russian, and in English otherwise; the trick is in Russian.");
#else
  help += Translated(
      "Environment:\n"
      "  WAYLAND_DISPLAY   the Wayland display to open the window on; where it is\n"
      "                    set, it is tried before DISPLAY\n"
      "  DISPLAY           the X display to open the window on\n"
      "  SDL_VIDEODRIVER   x11 or wayland: open the window that way only\n"
      "  LANGUAGE, LC_ALL, LC_MESSAGES, LANG\n"
      "                    the language of these messages: Russian where it is\n"
      "                    Russian, English otherwise (the trick is in Russian)");
#endif
  help += "\n\n";
  help += Translated(
      "Exit status:\n"
      "  0   left with Escape, or the window was closed\n"
      "  1   the program could not play (no display, no usable font, ...): one\n"
      "      line starting with \"mindpeek:\" says why\n"
      "  2   an unknown option");
  help += "\n";
  return help;
}

std::string Version() {
  // The std::string comes first because two string literals cannot be joined with +.
  return std::string("mindpeek ") + MINDPEEK_VERSION + "\n";
}

std::string UnknownOption(const std::string& argument) {
  // The translated text serves as the printf format below, so every translation must keep exactly
  // one %s and no other conversion.
  const char* format =
      forms::Translated("unknown option \"%s\"; mindpeek --help lists the options");
  const std::string shown = Shown(argument);
  // A first pass with no buffer only measures: it returns the length without the terminator, with
  // the escapes made by Shown already counted.
  const int length = std::snprintf(nullptr, 0, format, shown.c_str());
  // A negative length, snprintf's sign of failure, gives an empty line instead of a huge size.
  std::string line(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
  // The extra byte is the string's own terminator, which snprintf overwrites with another zero;
  // without it the last character would be cut off.
  std::snprintf(line.data(), line.size() + 1, format, shown.c_str());
  return "mindpeek: " + line + "\n";
}

}  // namespace app
