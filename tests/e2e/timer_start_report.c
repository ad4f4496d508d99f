// Preloaded into the Linux program by the real-window tests: tells on
// standard error what the program does with its timers, on its own side of
// the machine, stamped with the kernel's monotonic clock.
//
// - Each arming, stamped just before the call, with its period and which
//   timer it is (its descriptor). The tests measure the first period from
//   there, not from when they first see the window, which a busy machine
//   can put off by any amount.
// - Each read of a timer's expirations, stamped just after the read, with
//   the count the kernel returned: each read is a tick the program served,
//   and a count above 1 means deadlines merged because it was served late.
//
// The program's timers are timerfds; the tests pick the beat timer by its
// first period, and its later lines by its descriptor, should a library
// arm another.

#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

typedef int (*SetTime)(int, int, const struct itimerspec*, struct itimerspec*);
typedef ssize_t (*Read)(int, void*, size_t);
typedef ssize_t (*ReadChecked)(int, void*, size_t, size_t);

// The next definition of `name`, as POSIX has a function's address.
static void* Next(const char* name) { return dlsym(RTLD_NEXT, name); }

static long long Now(void) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (long long)now.tv_sec * 1000000000LL + now.tv_nsec;
}

// One write, so that the line is never split by the program's own. A line
// that cannot be written is missed: the test then finds it missing and
// says so.
static void Say(const char* line, int length) {
  if (length > 0 && write(STDERR_FILENO, line, (size_t)length) < 0) return;
}

// The descriptors armed as timers. A descriptor is a small number; past
// the table's end a timer's reads are not told, and the test says so.
enum { kMostTimers = 1024 };
static volatile char armed[kMostTimers];

int timerfd_settime(int fd, int flags, const struct itimerspec* value, struct itimerspec* old) {
  static SetTime next;
  if (!next) {
    void* symbol = Next("timerfd_settime");
    memcpy(&next, &symbol, sizeof next);
  }
  const int arms = value && (value->it_value.tv_sec != 0 || value->it_value.tv_nsec != 0);
  if (arms) {
    char line[128];
    const long long period =
        (long long)value->it_interval.tv_sec * 1000 + value->it_interval.tv_nsec / 1000000;
    Say(line, snprintf(line, sizeof line,
                       "beat-test: timer started at CLOCK_MONOTONIC %lld ns, period %lld ms, "
                       "timer %d\n",
                       Now(), period, fd));
    if (fd >= 0 && fd < kMostTimers) armed[fd] = 1;
  }
  return next ? next(fd, flags, value, old) : -1;
}

static void TellRead(int fd, const void* buffer, ssize_t got) {
  if (fd < 0 || fd >= kMostTimers || !armed[fd] || got != (ssize_t)sizeof(uint64_t)) return;
  const long long at = Now();
  uint64_t count;
  memcpy(&count, buffer, sizeof count);
  char line[128];
  Say(line, snprintf(line, sizeof line,
                     "beat-test: timer read at CLOCK_MONOTONIC %lld ns, expirations %llu, "
                     "timer %d\n",
                     at, (unsigned long long)count, fd));
}

ssize_t read(int fd, void* buffer, size_t size) {
  static Read next;
  if (!next) {
    void* symbol = Next("read");
    memcpy(&next, &symbol, sizeof next);
  }
  const ssize_t got = next ? next(fd, buffer, size) : -1;
  TellRead(fd, buffer, got);
  return got;
}

// What a build with _FORTIFY_SOURCE calls for read.
ssize_t __read_chk(int fd, void* buffer, size_t size, size_t room) {
  static ReadChecked next;
  if (!next) {
    void* symbol = Next("__read_chk");
    memcpy(&next, &symbol, sizeof next);
  }
  const ssize_t got = next ? next(fd, buffer, size, room) : -1;
  TellRead(fd, buffer, got);
  return got;
}
