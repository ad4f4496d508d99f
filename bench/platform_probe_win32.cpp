#include <windows.h>

#include <psapi.h>  // needs windows.h first

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "bench/platform_probe.h"

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace bench {

namespace {

double Seconds(const FILETIME& t) {
  return static_cast<double>((static_cast<unsigned long long>(t.dwHighDateTime) << 32) |
                             t.dwLowDateTime) /
         1e7;
}

bool UnderWine() {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

// A file of the Linux side, which Wine shows as drive Z:.
std::string LinuxFile(const std::string& path) {
  std::string windowsPath = "Z:" + path;
  for (char& c : windowsPath) {
    if (c == '/') c = '\\';
  }
  std::ifstream file(windowsPath, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The Linux process id of this prefix's Wine server: the process named
// wineserver whose environment names the same WINEPREFIX; 0 if none.
long FindWineServer() {
  char prefix[MAX_PATH];
  const DWORD length = GetEnvironmentVariableA("WINEPREFIX", prefix, sizeof prefix);
  if (length == 0 || length >= sizeof prefix) return 0;
  const std::string wanted = std::string("WINEPREFIX=") + prefix;
  WIN32_FIND_DATAA entry;
  HANDLE find = FindFirstFileA("Z:\\proc\\*", &entry);
  if (find == INVALID_HANDLE_VALUE) return 0;
  long found = 0;
  do {
    const std::string name = entry.cFileName;
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    if (LinuxFile("/proc/" + name + "/comm").rfind("wineserver", 0) != 0) continue;
    std::istringstream environment(LinuxFile("/proc/" + name + "/environ"));
    for (std::string variable; std::getline(environment, variable, '\0');) {
      if (variable == wanted) found = std::stol(name);
    }
  } while (!found && FindNextFileA(find, &entry));
  FindClose(find);
  return found;
}

// The Wine server's record, /proc/PID/stat, once found.
HANDLE serverStat = INVALID_HANDLE_VALUE;

}  // namespace

std::int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

double CpuSeconds() {
  FILETIME created, exited, kernel, user;
  GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
  return Seconds(kernel) + Seconds(user);
}

double ResidentMb() {
  PROCESS_MEMORY_COUNTERS counters{};
  if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return -1;
  return static_cast<double>(counters.WorkingSetSize) / (1024.0 * 1024.0);
}

// Under Wine every wait is served by the Wine server, a Linux process of its
// own that GetProcessTimes does not count. Its time is read where Linux
// keeps it, /proc/PID/stat: user and system time, fields 14 and 15, in
// clock ticks of 1/100 s. The file stays open, so that a read is one read
// of the unix file Wine already holds, with no search and no open.
void OpenServerProbe() {
  if (serverStat != INVALID_HANDLE_VALUE || !UnderWine()) return;
  const long server = FindWineServer();
  if (server == 0) return;
  const std::string path = "Z:\\proc\\" + std::to_string(server) + "\\stat";
  serverStat = CreateFileA(path.c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

double ServerCpuSeconds() {
  if (serverStat == INVALID_HANDLE_VALUE) return -1;
  char stat[1024];
  DWORD length = 0;
  // Each read from the start, which makes the kernel write the record afresh.
  OVERLAPPED fromStart{};
  if (!ReadFile(serverStat, stat, sizeof stat - 1, &length, &fromStart)) return -1;
  stat[length] = '\0';
  // The name, field 2, may hold spaces; the fields after it do not.
  const char* at = std::strrchr(stat, ')');
  if (!at) return -1;
  ++at;
  long long ticks = 0;
  for (int number = 3; number <= 15; ++number) {
    while (*at == ' ') ++at;
    if (*at == '\0') return -1;
    if (number < 14) {
      at += std::strcspn(at, " ");
      continue;
    }
    char* end = nullptr;
    ticks += std::strtoll(at, &end, 10);
    if (end == at) return -1;
    at = end;
  }
  return static_cast<double>(ticks) / 100.0;
}

// A high-resolution waitable timer (a plain one before Windows 10 1803, which
// refuses the flag), periodic, so that the system keeps the grid, and waited
// on alone.
Limit WaitForDeadlines(double periodMs, std::size_t count) {
  Limit limit{"high-resolution waitable timer", {}};
  HANDLE timer = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                        TIMER_ALL_ACCESS);
  if (!timer) {
    limit.mechanism = "waitable timer";
    timer = CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
  }
  if (!timer) return limit;
  const auto period = static_cast<LONG>(std::lround(periodMs));
  LARGE_INTEGER due;
  due.QuadPart = -10'000LL * period;  // relative, in 100 ns units
  if (SetWaitableTimer(timer, &due, period, nullptr, nullptr, FALSE)) {
    limit.wakes.reserve(count);
    // A deadline missed by seconds means the timer is not working: no limit.
    const DWORD bound = static_cast<DWORD>(period) + 5000;
    for (std::size_t i = 0; i < count; ++i) {
      if (WaitForSingleObject(timer, bound) != WAIT_OBJECT_0) {
        limit.wakes.clear();
        break;
      }
      limit.wakes.push_back(NowNs());
    }
    CancelWaitableTimer(timer);
  }
  CloseHandle(timer);
  return limit;
}

}  // namespace bench
