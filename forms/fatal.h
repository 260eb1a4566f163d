// How the program ends on a platform failure: one line, status 1, in the
// person's language; that language's wording of the program's other own
// texts (its --help and options); and where those texts are shown.
//
// Every message comes from the catalogue (po/): `what` failed is a plain
// English text, `why` an English format in which each %s stands for one
// argument given at run time (a display's name, a path, a library's own
// error text) and %% for a per cent sign. The format is looked up in the
// person's language first and then filled in, so a translation keeps every
// %s of its English, in the same order. How many arguments a format takes is
// checked when the program is compiled; a format that is not a literal does
// not compile, so that each one can be gathered into the catalogue.
//
//   Die("cannot create the window", "SDL_CreateWindow failed: %s", SDL_GetError());
//   Die("cannot open the display", "neither DISPLAY nor WAYLAND_DISPLAY is set");
//   Die("no usable font", Say("%s: %s", path, Say("it has no letter %s", letter)));
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>

namespace forms {

// The number of arguments that the format `text` takes.
consteval std::size_t Conversions(const char* text) {
  std::size_t count = 0;
  for (const char* c = text; *c; ++c) {
    if (*c != '%') continue;
    ++c;
    if (*c == 's') {
      ++count;
    } else if (*c != '%') {
      throw "a message's format holds only %s and %%";
    }
  }
  return count;
}

// One of the catalogue's formats, taking `kArguments` arguments.
template <std::size_t kArguments>
struct Format {
  // NOLINTNEXTLINE(google-explicit-constructor): the literal stands for it.
  consteval Format(const char* text) : english(text) {
    if (Conversions(text) != kArguments) throw "the format takes another number of arguments";
  }
  const char* english;
};

// A text already in the person's language, made by Say: an argument that
// needs no more translating, or a whole reason.
class Said {
 public:
  explicit Said(std::string text) : text_(std::move(text)) {}
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
};

// One argument of a format. A library that gives no reason (null, or empty)
// gives "no reason given" in the person's language, never "(null)" or
// nothing at all.
struct Argument {
  Argument(const char* given) : text(given ? given : "") {}  // NOLINT: any text
  Argument(const std::string& given) : text(given) {}        // NOLINT
  Argument(std::string_view given) : text(given) {}          // NOLINT
  Argument(const Said& said) : text(said.Text()) {}          // NOLINT
  std::string_view text;
};

template <typename... Arguments>
using FormatFor = std::type_identity_t<Format<sizeof...(Arguments)>>;

// `format` in the person's language with `arguments` in its places, on one
// line: an argument's line breaks and other controls become spaces, its
// trailing blanks and full stop go.
std::string Filled(const char* format, std::initializer_list<Argument> arguments);

// Prints "mindpeek: <what>: <why>" (each in the person's language, `why`
// filled in) on stderr and exits with status 1. On Windows the same line is
// shown in a message box too, and the program ends when the person closes
// it. Nothing here needs memory from the heap, so it ends out of memory too.
[[noreturn]] void DieFilling(const char* what, const char* why,
                             std::initializer_list<Argument> arguments);

template <typename... Arguments>
[[noreturn]] void Die(const char* what, FormatFor<Arguments...> why,
                      const Arguments&... arguments) {
  DieFilling(what, why.english, {Argument(arguments)...});
}

// The same with a reason already in the person's language.
[[noreturn]] inline void Die(const char* what, const Said& why) {
  DieFilling(what, "%s", {Argument(why)});
}

// The catalogue's `format` in the person's language, filled in: a reason
// that is worked out before the program knows it has to end.
template <typename... Arguments>
Said Say(FormatFor<Arguments...> format, const Arguments&... arguments) {
  return Said(Filled(format.english, {Argument(arguments)...}));
}

// Ends the program with the one line "out of memory" where an allocation of
// its own fails; set at start before anything is allocated.
void EndWhenOutOfMemory();
[[noreturn]] void DieOutOfMemory();

// `english` in the person's language: the catalogue's wording where it has
// one (Russian where the person's language is Russian), else `english` itself.
const char* Translated(const char* english);

enum class Stream { kOutput, kError };

// Shows `text` where the person who started the program sees it: its
// standard output or error. A Windows program of the desktop may have
// neither; it then writes to the console it was started from, or else shows
// a message box. False if the text could not be written whole.
bool Show(std::string_view text, Stream stream);

}  // namespace forms
