// What the kernel tells of a process in /proc: its memory, its processor
// time, its state, its open descriptors; and the machine's load.
#pragma once

#include <sys/types.h>

#include <string>

namespace e2e {

// A figure of /proc/PID/status in kB ("VmRSS" now, "VmHWM" the peak so far);
// -1 where it has none (it ended).
long StatusKb(pid_t pid, const std::string& key);

// utime + stime in clock ticks, of the process or, given, of one of its
// threads; -1 where it cannot be read.
long CpuTicks(pid_t pid, pid_t thread = 0);

// The state letter of the process or one of its threads: 'R' running, 'S'
// asleep in a wait, ...; '?' where it cannot be read.
char State(pid_t pid, pid_t thread = 0);

// How many descriptors the process holds open.
int OpenDescriptors(pid_t pid);

// The machine's load averages over 1, 5 and 15 minutes, as /proc tells them.
std::string LoadAverage();

}  // namespace e2e
