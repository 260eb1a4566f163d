// A trace of strace -f, read back: one entry a system call.
#pragma once

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace e2e {

// One system call of the trace: its process, name, arguments and result.
struct Call {
  int pid = 0;
  std::string name;
  std::string args;
  std::string result;
  std::string line;
};

// strace -f splits a call that another thread interrupts into an
// "<unfinished ...>" line and a "<... name resumed>" line; they are joined.
inline std::vector<Call> ReadTrace(const std::filesystem::path& path) {
  static const std::regex kCall(R"(^(\d+)\s+([a-z_0-9]+)\((.*)\)\s+=\s+(.*)$)");
  static const std::regex kUnfinished(R"(^(\d+)\s+(.*)\s+<unfinished \.\.\.>$)");
  static const std::regex kResumed(R"(^(\d+)\s+<\.\.\. [a-z_0-9]+ resumed>(.*)$)");
  std::ifstream in(path);
  std::map<int, std::string> pending;
  std::vector<Call> calls;
  std::string line;
  std::smatch m;
  while (std::getline(in, line)) {
    if (std::regex_match(line, m, kUnfinished)) {
      pending[std::stoi(m[1])] = m[2];
      continue;
    }
    if (std::regex_match(line, m, kResumed)) {
      const int pid = std::stoi(m[1]);
      line = std::to_string(pid) + " " + pending[pid] + std::string(m[2]);
      pending.erase(pid);
    }
    if (!std::regex_match(line, m, kCall)) continue;  // signals, exits
    calls.push_back(Call{std::stoi(m[1]), m[2], m[3], m[4], line});
  }
  return calls;
}

inline bool Failed(const Call& call) {
  return call.result.rfind("-1", 0) == 0;
}

// The first quoted argument: the path of a file call.
inline std::string PathOf(const Call& call) {
  const std::size_t open = call.args.find('"');
  if (open == std::string::npos) return "";
  const std::size_t close = call.args.find('"', open + 1);
  return call.args.substr(open + 1, close - open - 1);
}

// Whether `call`, of a trace that began with `first` (the traced program's
// own exec), starts a program or a process: an exec or a fork, not a thread.
inline bool StartsAProcess(const Call& call, const Call& first) {
  if (call.name == "execve") return &call != &first;
  return (call.name == "clone" || call.name == "clone3" || call.name == "fork" ||
          call.name == "vfork") &&
         call.args.find("CLONE_THREAD") == std::string::npos;
}

}  // namespace e2e
