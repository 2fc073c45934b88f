// Fixed-width string routines of the windows and the line editor. Texts are NUL-terminated
// Shift-JIS bytes; widths are counted in bytes.
#pragma once

// Copies count bytes to dst; once the NUL of src is reached, writes spaces instead (the NUL
// itself is not copied). Writes no terminator.
void StrPadCopy(char* dst, const char* src, int count);
// Writes the byte value count times.
void StrFill(char* dst, int value, int count);
// 1 when the text is empty or holds spaces only, else 0.
int StrIsBlank(const char* text);
// Overwrites trailing spaces with NUL, never the first byte (a text of spaces keeps one).
// Returns the length before trimming.
int StrTrimRight(char* text);
