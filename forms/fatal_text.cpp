// The words of the program's one line on a platform failure, shared by every
// platform's way of showing it: a catalogue format in the person's language
// filled with its arguments, and the whole line, made without the heap so
// that it can still be made when memory has run out.
#include "forms/fatal_text.h"

#include <new>

#include "forms/fatal.h"

namespace forms {
namespace {

// Appends to a fixed buffer and cuts what does not fit at a character's
// start, so that a long argument cannot leave half a UTF-8 character.
class Line {
 public:
  Line(char* buffer, std::size_t size) : buffer_(buffer), size_(size) { buffer_[0] = '\0'; }

  void Put(char c) {
    if (full_) return;
    if (length_ + 1 >= size_) {
      full_ = true;
      // The character being cut had begun: what of it is in goes too.
      if ((static_cast<unsigned char>(c) & 0xC0) == 0x80) {
        while (length_ > 0 && (static_cast<unsigned char>(buffer_[length_ - 1]) & 0xC0) == 0x80) {
          --length_;
        }
        if (length_ > 0) --length_;
        buffer_[length_] = '\0';
      }
      return;
    }
    buffer_[length_++] = c;
    buffer_[length_] = '\0';
  }

  void Put(std::string_view text) {
    for (const char c : text) Put(c);
  }

  std::size_t Length() const { return length_; }

 private:
  char* buffer_;
  std::size_t size_;
  std::size_t length_ = 0;
  bool full_ = false;
};

// An argument as it goes into the line: its trailing blanks dropped, its
// controls (line breaks of a library's message, bytes of a display name)
// made spaces, so that the message stays one line.
void PutArgument(Line& line, std::string_view text) {
  while (!text.empty() && (static_cast<unsigned char>(text.back()) <= ' ')) text.remove_suffix(1);
  if (text.empty()) {
    line.Put(std::string_view(Translated("no reason given")));
    return;
  }
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    line.Put(byte < 0x20 || byte == 0x7F ? ' ' : c);
  }
}

void PutFilled(Line& line, const char* format, std::initializer_list<Argument> arguments) {
  const Argument* next = arguments.begin();
  for (const char* c = Translated(format); *c; ++c) {
    if (c[0] == '%' && c[1] == 's') {
      // A translation with fewer places than its English drops the rest; one
      // with more gets the reason's placeholder, never a stray pointer.
      PutArgument(line, next != arguments.end() ? next->text : std::string_view());
      if (next != arguments.end()) ++next;
      ++c;
    } else if (c[0] == '%' && c[1] == '%') {
      line.Put('%');
      ++c;
    } else {
      line.Put(*c);
    }
  }
}

}  // namespace

std::string Filled(const char* format, std::initializer_list<Argument> arguments) {
  char buffer[kLongestLine];
  Line line(buffer, sizeof buffer);
  PutFilled(line, format, arguments);
  return std::string(buffer, line.Length());
}

std::size_t WriteFatalLine(char* buffer, std::size_t size, const char* what, const char* why,
                           std::initializer_list<Argument> arguments) {
  Line line(buffer, size);
  line.Put(std::string_view("mindpeek: "));
  line.Put(std::string_view(Translated(what)));
  line.Put(std::string_view(": "));
  PutFilled(line, why, arguments);
  return line.Length();
}

void DieOutOfMemory() {
  Die("out of memory",
      "the system gave it less memory than it needs to play; close other programs or "
      "raise its memory limit (ulimit -v)");
}

void EndWhenOutOfMemory() {
  std::set_new_handler(DieOutOfMemory);
}

}  // namespace forms
