// The cursor and graphics-plane switches, the keyboard flush and the break-key guard, plus the
// two keyboard questions the input loops ask after each byte.
#pragma once

// Cursor shapes: hidden, solid block, normal.
void Cursor_Off();
void Cursor_On();
void Cursor_Normal();

// Shows / hides the graphics plane; hiding keeps its contents.
void Graph_Show();
void Graph_Hide();

// Discards every key typed ahead.
void Key_Flush();

// True when the ESC byte just read was the ESC key alone (nothing of a longer key sequence is
// waiting behind it).
bool Key_EscAlone();
// True when SHIFT was held for the key byte read last.
bool Key_ShiftHeld();

// How the STOP key and Ctrl-C were handled before Break_Hook: whether the break guard was
// already on for each of them. Break_Unhook puts that back.
struct BreakVectors {
  bool stopKeyGuarded = false;
  bool ctrlCGuarded = false;
};

// Remembers the previous handling in the record, then makes STOP and Ctrl-C do nothing.
void Break_Hook(BreakVectors& saved);
// Puts back the handling recorded by Break_Hook.
void Break_Unhook(const BreakVectors& saved);
