// Reading /proc.
#include "tests/support/proc.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

namespace e2e {
namespace {

std::string StatPath(pid_t pid, pid_t thread) {
  const std::string process = "/proc/" + std::to_string(pid);
  // Thread 0 stands for the process as a whole, whose stat file sums up its threads.
  return thread ? process + "/task/" + std::to_string(thread) + "/stat" : process + "/stat";
}

// The fields of a stat file after the command's name (which may hold spaces
// and parentheses): the state first.
std::vector<std::string> StatFields(pid_t pid, pid_t thread) {
  std::ifstream in(StatPath(pid, thread));
  const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> fields;
  // The last parenthesis ends the name even if the name holds one: "7 (a) b) S 1" yields "S", "1".
  // An unreadable file reads as empty text and gives no fields.
  const std::size_t close = all.rfind(')');
  if (close == std::string::npos) return fields;
  std::istringstream words(all.substr(close + 1));
  for (std::string word; words >> word;) fields.push_back(word);
  return fields;
}

}  // namespace

long StatusKb(pid_t pid, const std::string& key) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);) {
    // The colon keeps a key from matching a longer one that it begins; stol skips the blanks
    // before the number and stops at the unit.
    if (line.rfind(key + ":", 0) == 0) return std::stol(line.substr(key.size() + 1));
  }
  return -1;
}

long CpuTicks(pid_t pid, pid_t thread) {
  // Field 3 is the state; utime and stime are fields 14 and 15.
  const std::vector<std::string> fields = StatFields(pid, thread);
  // Field n sits at index n - 3, so 14 and 15 are at 11 and 12, and 13 entries are needed.
  if (fields.size() < 13) return -1;
  return std::stol(fields[11]) + std::stol(fields[12]);
}

char State(pid_t pid, pid_t thread) {
  const std::vector<std::string> fields = StatFields(pid, thread);
  return fields.empty() || fields[0].empty() ? '?' : fields[0][0];
}

int OpenDescriptors(pid_t pid) {
  namespace fs = std::filesystem;
  const fs::path fds = "/proc/" + std::to_string(pid) + "/fd";
  std::error_code error;
  fs::directory_iterator it(fds, error);
  if (error) return -1;
  // Asked about the calling process itself, the count includes the descriptor this listing holds
  // open.
  return static_cast<int>(std::distance(it, fs::directory_iterator()));
}

std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

}  // namespace e2e
