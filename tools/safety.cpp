// The handlers may run at any moment on any thread, so they touch only a
// fixed table of paths through atomics and call only unlink(), which is
// safe in a signal handler (on Windows, a console control handler and
// DeleteFileA).  The table is the tool's one piece of global
// state: a signal handler has no other way to find the files.
#include "safety.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstring>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace codabar {
namespace {

constexpr int kFree = 0, kWriting = 1, kArmed = 2;
constexpr size_t kSlots = 1100;  // more than the 1024 workers --jobs allows
constexpr size_t kPathBytes = 4096;

// Every member initialised, so that the table is zero from the start (in
// .bss) rather than set slot by slot when the tool starts: that touched
// each of the table's 1,100 pages, a millisecond or two of every run.
struct Slot {
  std::atomic<int> state{kFree};
  char path[kPathBytes] = {};
};

Slot slots[kSlots];

#ifdef _WIN32
// Windows runs a console control handler on a thread of its own; returning
// FALSE lets the default handler end the process.
BOOL WINAPI removeTemporaries(DWORD) {
  for (Slot& slot : slots)
    if (slot.state.load(std::memory_order_acquire) == kArmed) DeleteFileA(slot.path);
  return FALSE;
}
#else
extern "C" void removeTemporaries(int signal) {
  for (Slot& slot : slots)
    if (slot.state.load(std::memory_order_acquire) == kArmed) unlink(slot.path);
  // SA_RESETHAND has put the default action back: end as the signal would.
  raise(signal);
}
#endif

}  // namespace

size_t mostJobs() {
  const size_t cores = std::max(1u, std::thread::hardware_concurrency());
#ifdef _WIN32
  MEMORYSTATUSEX memory{};
  memory.dwLength = sizeof memory;
  const size_t available =
      GlobalMemoryStatusEx(&memory) ? static_cast<size_t>(memory.ullAvailPhys) : SIZE_MAX;
#else
  const long pages = sysconf(_SC_AVPHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
  const size_t available = pages > 0 && pageSize > 0
                               ? static_cast<size_t>(pages) * static_cast<size_t>(pageSize)
                               : SIZE_MAX;
#endif
  return std::max<size_t>(1, std::min(cores, available / kMemoryPerJob));
}

size_t jobsFor(int asked, size_t count) {
  const size_t most = mostJobs();
  const size_t wanted = asked > 0 ? static_cast<size_t>(asked) : most;
  return std::max<size_t>(1, std::min({wanted, most, count}));
}

void protectStandardDescriptors() {
#ifndef _WIN32
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1) continue;
    // open() takes the lowest free number, which is fd itself.
    const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened != fd && opened >= 0) close(opened);
  }
#endif
}

void installCleanupHandlers() {
#ifdef _WIN32
  SetConsoleCtrlHandler(removeTemporaries, TRUE);
#else
  struct sigaction action {};
  action.sa_handler = removeTemporaries;
  sigemptyset(&action.sa_mask);
  action.sa_flags = static_cast<int>(SA_RESETHAND);
  for (int signal : {SIGINT, SIGTERM, SIGPIPE}) sigaction(signal, &action, nullptr);
#endif
}

TemporaryGuard::TemporaryGuard(const std::string& path) {
  if (path.size() >= kPathBytes) return;
  for (size_t i = 0; i < kSlots; ++i) {
    int expected = kFree;
    if (!slots[i].state.compare_exchange_strong(expected, kWriting, std::memory_order_acq_rel))
      continue;
    std::memcpy(slots[i].path, path.c_str(), path.size() + 1);
    slots[i].state.store(kArmed, std::memory_order_release);
    slot_ = static_cast<int>(i);
    return;
  }
}

TemporaryGuard::~TemporaryGuard() {
  if (slot_ >= 0) slots[static_cast<size_t>(slot_)].state.store(kFree, std::memory_order_release);
}

}  // namespace codabar
