// The cursor and graphics-plane switches, the keyboard flush and the break-key guard, plus the
// two keyboard questions the input loops ask after each byte.
#pragma once

// Cursor shapes: hidden, solid block, normal.
void CursorOff();
void CursorOn();
void CursorNormal();

// Shows / hides the graphics plane; hiding keeps its contents.
void GraphShow();
void GraphHide();

// Discards every key typed ahead.
void KeyFlush();

// True when the ESC byte just read was the ESC key alone (nothing of a longer key sequence is
// waiting behind it).
bool KeyEscAlone();
// True when SHIFT was held for the key byte read last.
bool KeyShiftHeld();

// How the STOP key and Ctrl-C were handled before BreakHook: whether the break guard was
// already on for each of them. BreakUnhook puts that back.
struct BreakVectors {
  bool stopKeyGuarded = false;
  bool ctrlCGuarded = false;
};

// Remembers the previous handling in the record, then makes STOP and Ctrl-C do nothing.
void BreakHook(BreakVectors& saved);
// Puts back the handling recorded by BreakHook.
void BreakUnhook(const BreakVectors& saved);
