// A front end presents the machine to the user and feeds it keys. Exactly one runs per process,
// chosen by the environment (PAVO_DISPLAY): tty (default), window or headless.
#pragma once
#include <cstdint>

namespace pf {

class Machine;

class Frontend {
 public:
  virtual ~Frontend() = default;

  // Brings the display up to date with the machine (only what changed needs sending).
  virtual void Present(Machine& m) = 0;

  // Waits up to timeoutMs (-1: without limit) for input and puts what arrives into the key
  // queue. Returns true when the queue holds a key afterwards. The wait ends as soon as a key
  // is queued or the machine received any key (m.InputsReceived() changed: a ROLL key latches
  // without queueing a byte), and when pf::TerminationRequested() is set. Meanwhile the front
  // end sleeps in the kernel: on its input and on pf::WakeFd() (which a signal makes readable),
  // with a timeout only for what it needs itself (the rest of a key sequence, a blink phase, a
  // sound to stop), never a periodic wake-up. A front end may also end the program here (the
  // headless script ran out).
  virtual bool WaitInput(Machine& m, int timeoutMs) = 0;

  // Local wall-clock time (seconds since the epoch) at which NowMs was 0; -1: the real time at
  // start. The headless front end sets it from PAVO_CLOCK.
  virtual long long WallClockStart() { return -1; }

  // Discards every key the user has typed that the machine has not received yet (what waits in
  // the terminal or the window system). The headless script is never typed ahead.
  virtual void DiscardTypedAhead(Machine&) {}

  // Milliseconds since start: real time, or the headless virtual clock.
  virtual uint64_t NowMs(Machine& m) = 0;
  // A delay of the run-time library: sleeps, or only advances the virtual clock.
  virtual void Delay(Machine& m, int ms) = 0;

  // The beeper changed (m.ToneFrequency() is the new state), or the bell rang.
  virtual void ToneChanged(Machine&) {}
  virtual void BellRang(Machine&) {}

  // Before and after a child process that takes over the terminal.
  virtual void Suspend(Machine&) {}
  virtual void Resume(Machine&) {}

  // Restores the terminal or closes the window; called once at exit.
  virtual void Shutdown(Machine&) {}
};

}  // namespace pf
