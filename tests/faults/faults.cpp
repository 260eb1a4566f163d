// The program's one line and the message box, decoded from wine's log.
#include "tests/faults/faults.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "tests/support/session.h"

namespace e2e {

std::string UnusedDisplay() {
  for (int n = 6100; n < 7000; ++n) {
    const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
    const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
    // (Not ":" + a temporary, which GCC 12 at -O3 takes for overlapping
    // copies: its bug 105329.)
    if (!std::filesystem::exists(lock) && !std::filesystem::exists(socket)) {
      return std::to_string(n).insert(0, 1, ':');
    }
  }
  throw std::runtime_error("no free display number");
}

bool UnderWine() {
  return LaunchCommand().rfind("wine ", 0) == 0;
}

namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

// The Windows program shows its line in a message box too. Under wine with
// WINEDEBUG=+msgbox (scripts/win32-test.sh sets it, and the hook that closes
// the box once drawn), each box is a line of wine's log on the same stderr:
//   0024:trace:msgbox:MSGBOX_OnInit L"<text>"
// with wine's escapes: \n \r \t \" \\ and \xxxx (four hex digits) for the rest.
constexpr std::string_view kBoxMark = ":trace:msgbox:MSGBOX_OnInit L\"";

void AppendUtf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The box's text, in UTF-8, from what follows the mark up to the closing quote.
std::string BoxText(std::string_view logged) {
  std::u16string units;
  for (std::size_t i = 0; i < logged.size() && logged[i] != '"'; ++i) {
    if (logged[i] != '\\' || i + 1 == logged.size()) {
      units += static_cast<char16_t>(static_cast<unsigned char>(logged[i]));
      continue;
    }
    const char escaped = logged[++i];
    if (escaped == 'n') {
      units += u'\n';
    } else if (escaped == 'r') {
      units += u'\r';
    } else if (escaped == 't') {
      units += u'\t';
    } else if (escaped == '"' || escaped == '\\') {
      units += static_cast<char16_t>(escaped);
    } else {
      units += static_cast<char16_t>(std::stoi(std::string(logged.substr(i, 4)), nullptr, 16));
      i += 3;
    }
  }
  std::string text;
  for (std::size_t i = 0; i < units.size(); ++i) {
    char32_t c = units[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < units.size()) {
      c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
    }
    AppendUtf8(c, text);
  }
  return text;
}

}  // namespace

void ExpectOneClearLine(const std::string& stderrText, const std::string& about, Box box) {
  std::vector<std::string> lines, boxes;
  // Wine cuts a long text short in its trace, ending it with "...".
  bool cut = false;
  for (const std::string& line : Lines(stderrText)) {
    const std::size_t mark = line.find(kBoxMark);
    if (mark == std::string::npos) {
      lines.push_back(line);
    } else {
      boxes.push_back(BoxText(std::string_view(line).substr(mark + kBoxMark.size())));
      cut = std::string_view(line).ends_with("\"...");
    }
  }
  ASSERT_EQ(lines.size(), 1u) << "stderr:\n" << stderrText;
  // Windows' C library ends a line with CR LF.
  std::string line = lines[0];
  if (UnderWine() && !line.empty() && line.back() == '\r') line.pop_back();
  EXPECT_EQ(line.rfind("mindpeek: ", 0), 0u) << line;
  EXPECT_NE(line.find(about), std::string::npos) << line;
  // What failed, and a reason: never nothing, a null, or a success.
  const std::size_t why = line.find(": ", std::string_view("mindpeek: ").size());
  ASSERT_NE(why, std::string::npos) << "no reason: " << line;
  EXPECT_NE(line.find_first_not_of(" \r", why + 2), std::string::npos)
      << "an empty reason: " << line;
  for (const char* hollow : {"(null)", ": Success", "successfully"}) {
    EXPECT_EQ(line.find(hollow), std::string::npos) << "a reason that says nothing: " << line;
  }
  EXPECT_EQ(stderrText.back(), '\n');

  const std::size_t expected = box == Box::kShown && UnderWine() ? 1 : 0;
  ASSERT_EQ(boxes.size(), expected) << "message boxes; stderr:\n" << stderrText;
  if (expected == 1) {
    if (cut) {
      EXPECT_EQ(line.rfind(boxes[0], 0), 0u) << "the box says what stderr says: " << boxes[0];
    } else {
      EXPECT_EQ(boxes[0], line) << "the box says what stderr says";
    }
  }
}

bool AnotherProgramUnderTest() {
  const char* launch = std::getenv("MINDPEEK_E2E_LAUNCH");
  return launch && *launch;
}

pid_t ServerPid(Display* display) {
  ucred peer{};
  socklen_t size = sizeof peer;
  if (getsockopt(ConnectionNumber(display), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) {
    throw std::runtime_error("cannot tell the X server's process");
  }
  return peer.pid;
}

}  // namespace e2e
