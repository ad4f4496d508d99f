// Preloaded into the Linux program by the real-window tests: tells on
// standard error when the program arms a timer, stamped with the kernel's
// monotonic clock just before the call that arms it, and for what period;
// and when its main thread's event loop first waits on the beat's timer
// with nothing left to do (a wait that may block): until then it was still
// starting up, showing and first painting its window, and a tick due could
// wait for that.
// The tests measure the first period from there, on the program's side of
// the machine, not from when they first see the window, which a busy
// machine can put off by any amount. The program's timers are timerfds; the
// tests pick the beat timer's by its period, should a library arm another.

#define _GNU_SOURCE
#include <dlfcn.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/syscall.h>
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

typedef int (*SetTime)(int, int, const struct itimerspec*, struct itimerspec*);
typedef int (*Poll)(struct pollfd*, nfds_t, int);
typedef int (*PPoll)(struct pollfd*, nfds_t, const struct timespec*, const sigset_t*);

// The first timer armed for 1000 ms, and whether the loop's first wait on
// it was told.
// Only the main thread reads and writes them after the arming.
static int firstTimer = -1;
static int waitTold;

static void Tell(const char* what, const char* after) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  char line[160];
  const int length = snprintf(line, sizeof line, "beat-test: %s at CLOCK_MONOTONIC %lld ns%s\n",
                              what, (long long)now.tv_sec * 1000000000LL + now.tv_nsec, after);
  // One write, so that the line is never split by the program's own.
  if (length > 0 && write(STDERR_FILENO, line, (size_t)length) < 0) {
    // Nothing to be done: the test then finds no stamp and says so.
  }
}

static void* Next(const char* name) { return dlsym(RTLD_NEXT, name); }

static void TellFirstWait(const struct pollfd* fds, nfds_t count, int blocks) {
  if (!blocks || waitTold || firstTimer < 0 || syscall(SYS_gettid) != getpid()) return;
  for (nfds_t i = 0; i < count; ++i) {
    if (fds[i].fd == firstTimer) {
      waitTold = 1;
      Tell("the loop first waits", "");
      return;
    }
  }
}

int poll(struct pollfd* fds, nfds_t count, int timeout) {
  static Poll next;
  if (!next) {
    void* symbol = Next("poll");
    memcpy(&next, &symbol, sizeof next);
  }
  TellFirstWait(fds, count, timeout != 0);
  return next ? next(fds, count, timeout) : -1;
}

int ppoll(struct pollfd* fds, nfds_t count, const struct timespec* timeout, const sigset_t* mask) {
  static PPoll next;
  if (!next) {
    void* symbol = Next("ppoll");
    memcpy(&next, &symbol, sizeof next);
  }
  TellFirstWait(fds, count, !timeout || timeout->tv_sec != 0 || timeout->tv_nsec != 0);
  return next ? next(fds, count, timeout, mask) : -1;
}

int timerfd_settime(int fd, int flags, const struct itimerspec* value, struct itimerspec* old) {
  static SetTime next;
  if (!next) {
    void* symbol = Next("timerfd_settime");
    memcpy(&next, &symbol, sizeof next);  // a function's address, as POSIX has it
  }
  const int arms = value && (value->it_value.tv_sec != 0 || value->it_value.tv_nsec != 0);
  if (arms) {
    const long long period =
        (long long)value->it_interval.tv_sec * 1000 + value->it_interval.tv_nsec / 1000000;
    char after[48];
    snprintf(after, sizeof after, ", period %lld ms", period);
    Tell("timer started", after);
    if (firstTimer < 0 && period == 1000) firstTimer = fd;  // the beat's, as the tests pick it
  }
  return next ? next(fd, flags, value, old) : -1;
}
