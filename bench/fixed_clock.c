/* Preloaded into Mindpeek for screenshots that can be compared: the
 * wall clock, which seeds the table's generator, always reads the same
 * moment. Every other clock is left alone. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <time.h>

int clock_gettime(clockid_t id, struct timespec* ts) {
  static int (*real)(clockid_t, struct timespec*);
  if (id == CLOCK_REALTIME) {
    ts->tv_sec = 1700000000;
    ts->tv_nsec = 0;
    return 0;
  }
  if (!real) real = (int (*)(clockid_t, struct timespec*))dlsym(RTLD_NEXT, "clock_gettime");
  return real(id, ts);
}
