/* An allocator that fails from the N-th call on (MINDPEEK_FAIL_FROM=N), put
 * before the C library's with LD_PRELOAD: memory running out at any point of
 * a run, in the program's own code and in every library it calls. Used by
 * allocation_sweep.sh. The C library's own entry points do the work; only
 * the count is added. */
#define _GNU_SOURCE
#include <errno.h>
#include <stdatomic.h>
#include <stddef.h>
#include <stdlib.h>

extern void* __libc_malloc(size_t size);
extern void* __libc_calloc(size_t count, size_t size);
extern void* __libc_realloc(void* old, size_t size);

static atomic_long calls;

static int Fails(void) {
  static long from = -1;
  if (from < 0) {
    const char* text = getenv("MINDPEEK_FAIL_FROM");
    from = text && *text ? atol(text) : 0;
  }
  const long call = atomic_fetch_add(&calls, 1) + 1;
  if (from > 0 && call >= from) {
    errno = ENOMEM;
    return 1;
  }
  return 0;
}

void* malloc(size_t size) {
  return Fails() ? NULL : __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
  return Fails() ? NULL : __libc_calloc(count, size);
}
void* realloc(void* old, size_t size) {
  return Fails() ? NULL : __libc_realloc(old, size);
}
