#include "platform/platform.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace pf {
namespace {

std::unique_ptr<Machine> g_machine;
std::unique_ptr<Frontend> g_frontend;
std::function<void()> g_shutdownHook;
volatile std::sig_atomic_t g_terminate = 0;  // the signal that asked the program to end
int g_wakePipe[2] = {-1, -1};                // read end, write end; non-blocking, closed on exec

void OnTerminate(int signal) {
  // Set before the pipe is written, so whoever wakes up already finds the flag.
  g_terminate = signal;
  WakeUp();
}

void OpenWakePipe() {
  if (g_wakePipe[0] >= 0) return;
  // Non-blocking, so a full pipe cannot stall the signal handler and DrainWakeUps ends once the
  // pipe is empty. On failure both ends stay -1, which the users of the pipe test for.
  if (pipe2(g_wakePipe, O_NONBLOCK | O_CLOEXEC) != 0) g_wakePipe[0] = g_wakePipe[1] = -1;
}

void InstallTerminationHandlers() {
  struct sigaction sa {};
  sa.sa_handler = OnTerminate;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGHUP, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
}

}  // namespace

void StartWith(std::unique_ptr<Frontend> frontend) {
  g_machine = std::make_unique<Machine>();
  g_frontend = std::move(frontend);
  g_terminate = 0;
  OpenWakePipe();
  InstallTerminationHandlers();
  g_machine->clockMs = g_frontend->NowMs(*g_machine);
  long long start = g_frontend->WallClockStart();
  // A negative start means the front end sets no time of its own, so the host's clock is taken.
  g_machine->wallClockStart = start >= 0 ? start : static_cast<long long>(std::time(nullptr));
}

void Stop() {
  if (!g_frontend) return;
  g_frontend->Present(*g_machine);
  g_frontend->Shutdown(*g_machine);
  g_frontend.reset();
  SetBreakGuard(false);
}

bool Started() { return g_frontend != nullptr; }
Machine& CurrentMachine() { return *g_machine; }
Frontend& CurrentFrontend() { return *g_frontend; }

void SetShutdownHook(std::function<void()> hook) { g_shutdownHook = std::move(hook); }

namespace {

void ShutDown(bool runShutdownHook) {
  if (runShutdownHook && g_shutdownHook) {
    auto hook = std::move(g_shutdownHook);
    g_shutdownHook = nullptr;
    hook();
  }
  Stop();
}

}  // namespace

void Exit(int status, bool runShutdownHook) {
  ShutDown(runShutdownHook);
  std::fflush(stdout);
  std::exit(status);
}

void ExitAtOnce(int status) {
  ShutDown(true);
  std::fflush(nullptr);
  std::_Exit(status);
}

void Present() {
  if (g_frontend) g_frontend->Present(*g_machine);
}

uint64_t NowMs() {
  ++g_machine->clockUses;
  g_machine->clockMs = g_frontend->NowMs(*g_machine);
  return g_machine->clockMs;
}

void DelayMs(int ms) {
  if (ms <= 0) return;
  ++g_machine->clockUses;
  g_frontend->Present(*g_machine);
  g_frontend->Delay(*g_machine, ms);
  g_machine->clockMs = g_frontend->NowMs(*g_machine);
}

void SetBreakGuard(bool on) {
  std::signal(SIGINT, on ? SIG_IGN : SIG_DFL);
  std::signal(SIGQUIT, on ? SIG_IGN : SIG_DFL);
}

bool TerminationRequested() { return g_terminate != 0; }
int TerminationSignal() { return g_terminate; }

int WakeFd() {
  OpenWakePipe();
  return g_wakePipe[0];
}

void WakeUp() {
  // The handler may interrupt code that is about to read errno, and write can change it.
  int saved = errno;
  if (g_wakePipe[1] >= 0) {
    [[maybe_unused]] ssize_t n = write(g_wakePipe[1], "", 1);  // a full pipe wakes as well
  }
  errno = saved;
}

void DrainWakeUps() {
  char buf[64];
  if (g_wakePipe[0] >= 0)
    while (read(g_wakePipe[0], buf, sizeof buf) > 0) {
    }
}

}  // namespace pf
