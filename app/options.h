// The command line. The trick itself takes no argument; --help and --version
// answer and end without opening a window, and anything else is refused.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace app {

enum class Request { kPlay, kHelp, kVersion, kUnknown };

struct Options {
  Request request = Request::kPlay;
  std::string unknown;  // the first argument not understood, for kUnknown
};

// The exit status of a command line that was not understood; 0 is a game
// left with Escape, 1 a platform failure.
inline constexpr int kUsageStatus = 2;

// `arguments` are the command line's, without the program's name, in UTF-8.
Options ReadOptions(const std::vector<std::string>& arguments);

// What --help prints, in the person's language: what the program is, its
// keys, options, the environment it reads and its exit statuses.
std::string Help();

// What --version prints: "mindpeek <the project's version>".
std::string Version();

// The one line for an argument that is not understood, naming it and where
// the options are listed.
std::string UnknownOption(const std::string& argument);

// Answers a command line that asks for something else than the trick: prints
// the help, the version, or the line for what it does not understand, and
// gives the exit status. Nothing, where the trick is to play.
std::optional<int> AnswerCommandLine(const std::vector<std::string>& arguments);

}  // namespace app
