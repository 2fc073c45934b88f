// The running platform: one machine and the front end that presents it. Everything above the
// platform reaches them through the console, graphics and DOS services; tests may start a
// headless platform of their own.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "platform/frontend/frontend.h"
#include "platform/machine.h"

namespace pf {

// Starts the platform with the front end named by PAVO_DISPLAY (tty by default). On failure
// (no terminal, terminal too small, no window) writes a clear message to standard error and
// returns false.
bool Start();

// Starts with a given front end (tests).
void StartWith(std::unique_ptr<Frontend> frontend);

// Presents the final screen, restores the terminal. Safe to call more than once.
void Stop();

bool Started();
Machine& CurrentMachine();
Frontend& CurrentFrontend();

// The program's own shut-down (closing the grade database ...), run when the process is told to
// end (SIGHUP, SIGTERM) or the headless script ends, before the platform stops.
void SetShutdownHook(std::function<void()> hook);

// Ends the process: runs the shut-down hook (when asked), stops the platform, exits with status.
[[noreturn]] void Exit(int status, bool runShutdownHook = false);

// Ends the process as Exit(status, true) does, but without running the destructors of static
// objects and the libraries' finalisers: for a front end whose display connection broke inside
// a library call, where those would talk to the dead display again or wait for a lock the
// broken call still holds. Standard output and error are flushed.
[[noreturn]] void ExitAtOnce(int status);

// Presents the screen now (before a blocking wait or a delay).
void Present();

// Milliseconds of the platform clock; a run-time library delay.
uint64_t NowMs();
void DelayMs(int ms);

// The break guard: while on, SIGINT and SIGQUIT are ignored (the terminal is in raw mode, so
// Ctrl-C arrives as the byte 0x03 anyway).
void SetBreakGuard(bool on);

// True once SIGHUP or SIGTERM asked the program to end; the key waits then end it through
// Exit(128 + the signal's number, true): 129 after SIGHUP, 143 after SIGTERM.
bool TerminationRequested();
int TerminationSignal();  // SIGHUP or SIGTERM; 0 while none arrived

// Waking a front end's wait from a signal handler: WakeFd becomes readable after WakeUp, which
// is async-signal-safe and called by the SIGHUP and SIGTERM handlers (and by a front end's own
// handlers, the terminal's SIGWINCH). A front end that sleeps in the kernel waits on WakeFd
// beside its input, so no signal is missed between looking at the flags and going to sleep;
// DrainWakeUps empties it before the flags are looked at. -1 when no pipe can be made.
int WakeFd();
void WakeUp();
void DrainWakeUps();

}  // namespace pf
