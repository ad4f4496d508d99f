// Preloaded into the Linux program by the real-window tests: tells on
// standard error when the program arms a timer, stamped with the kernel's
// monotonic clock just before the call that arms it, for what period, and
// which timer (its descriptor). The tests measure the first period from
// there, on the program's side of the machine, not from when they first see
// the window, which a busy machine can put off by any amount. The program's
// timers are timerfds; the tests pick the beat timer by its first period,
// and its later armings by its descriptor, should a library arm another.

#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

typedef int (*SetTime)(int, int, const struct itimerspec*, struct itimerspec*);

int timerfd_settime(int fd, int flags, const struct itimerspec* value, struct itimerspec* old) {
  static SetTime next;
  if (!next) {
    void* symbol = dlsym(RTLD_NEXT, "timerfd_settime");
    memcpy(&next, &symbol, sizeof next);  // a function's address, as POSIX has it
  }
  const int arms = value && (value->it_value.tv_sec != 0 || value->it_value.tv_nsec != 0);
  if (arms) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    char line[128];
    const long long period =
        (long long)value->it_interval.tv_sec * 1000 + value->it_interval.tv_nsec / 1000000;
    const int length =
        snprintf(line, sizeof line,
                 "beat-test: timer started at CLOCK_MONOTONIC %lld ns, period %lld ms, timer %d\n",
                 (long long)now.tv_sec * 1000000000LL + now.tv_nsec, period, fd);
    // One write, so that the line is never split by the program's own.
    if (length > 0 && write(STDERR_FILENO, line, (size_t)length) < 0) {
      // Nothing to be done: the test then finds no start and says so.
    }
  }
  return next ? next(fd, flags, value, old) : -1;
}
