#include "uilib/screen_primitives.h"

#include "platform/console.h"
#include "platform/platform.h"

namespace {
// Whether Break_Hook has the guard on: the system starts without it.
bool g_breakGuarded = false;

void SetBreakGuarded(bool on) {
  g_breakGuarded = on;
  pf::SetBreakGuard(on);
}
}  // namespace

void Cursor_Off() { con::CursorType(0); }
void Cursor_On() { con::CursorType(1); }
void Cursor_Normal() { con::CursorType(2); }

void Graph_Show() { pf::machine().graphics.shown = true; }
void Graph_Hide() { pf::machine().graphics.shown = false; }

void Key_Flush() { con::FlushKeys(); }

bool Key_EscAlone() { return !con::MoreBytesWaiting(); }
bool Key_ShiftHeld() { return con::ShiftHeld(); }

void Break_Hook(BreakVectors& saved) {
  saved.stopKeyGuarded = g_breakGuarded;
  saved.ctrlCGuarded = g_breakGuarded;
  SetBreakGuarded(true);
}

// The platform guards both keys together; either one recorded as guarded keeps the guard.
void Break_Unhook(const BreakVectors& saved) {
  SetBreakGuarded(saved.stopKeyGuarded || saved.ctrlCGuarded);
}
