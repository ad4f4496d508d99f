// Runs beside a test under Wine, in the program's prefix: how long Wine
// held back a thread waiting on a timer, as the program's timer thread
// waits. Every wait and every message goes through Wine's server, which a
// busy machine can keep waiting for a processor while the test's own
// threads run, so the test's meter alone does not see these hold-ups.
//
//   hold_ups.exe SECONDS
//
// Says "beat-test: measuring hold-ups" once it runs, then sleeps in 10 ms
// steps on a waitable timer for SECONDS and prints each wake-up that came
// more than 10 ms late, stamped with the performance counter (on Wine,
// CLOCK_MONOTONIC_RAW):
//
//   beat-test: held back from QueryPerformanceCounter DUE to WOKE of F a second

#include <windows.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  const long seconds = argc == 2 ? std::strtol(argv[1], nullptr, 10) : 0;
  if (seconds <= 0) {
    std::fprintf(stderr, "usage: hold_ups.exe SECONDS (more than 0)\n");
    return 2;
  }
  HANDLE timer = CreateWaitableTimerW(nullptr, FALSE, nullptr);
  if (!timer) {
    std::fprintf(stderr, "hold_ups.exe: no waitable timer: error %lu\n", GetLastError());
    return 1;
  }
  std::printf("beat-test: measuring hold-ups\n");
  std::fflush(stdout);
  LARGE_INTEGER frequency, now;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&now);
  const long long step = frequency.QuadPart / 100;  // 10 ms
  const long long end = now.QuadPart + seconds * frequency.QuadPart;
  LARGE_INTEGER relative;
  relative.QuadPart = -100'000;  // 10 ms, in 100 ns units
  while (now.QuadPart < end) {
    const long long due = now.QuadPart + step;
    if (!SetWaitableTimer(timer, &relative, 0, nullptr, nullptr, FALSE) ||
        WaitForSingleObject(timer, INFINITE) != WAIT_OBJECT_0) {
      std::fprintf(stderr, "hold_ups.exe: the timer failed: error %lu\n", GetLastError());
      return 1;
    }
    QueryPerformanceCounter(&now);
    if (now.QuadPart - due > step) {
      std::printf(
          "beat-test: held back from QueryPerformanceCounter %lld to %lld of %lld a second\n", due,
          now.QuadPart, frequency.QuadPart);
      std::fflush(stdout);
    }
  }
  CloseHandle(timer);
  return 0;
}
