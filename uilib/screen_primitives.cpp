#include "uilib/screen_primitives.h"

#include "platform/console.h"
#include "platform/platform.h"

namespace {
// Whether BreakHook has the guard on: the system starts without it.
bool g_breakGuarded = false;

void SetBreakGuarded(bool on) {
  g_breakGuarded = on;
  pf::SetBreakGuard(on);
}
}  // namespace

void CursorOff() { con::CursorType(0); }
void CursorOn() { con::CursorType(1); }
void CursorNormal() { con::CursorType(2); }

void GraphShow() { pf::CurrentMachine().graphics.shown = true; }
void GraphHide() { pf::CurrentMachine().graphics.shown = false; }

void KeyFlush() { con::FlushKeys(); }

bool KeyEscAlone() { return !con::MoreBytesWaiting(); }
bool KeyShiftHeld() { return con::ShiftHeld(); }

void BreakHook(BreakVectors& saved) {
  saved.stopKeyGuarded = g_breakGuarded;
  saved.ctrlCGuarded = g_breakGuarded;
  SetBreakGuarded(true);
}

// The platform guards both keys together; either one recorded as guarded keeps the guard.
void BreakUnhook(const BreakVectors& saved) {
  SetBreakGuarded(saved.stopKeyGuarded || saved.ctrlCGuarded);
}
