// The line reader of all the selector's text files (configuration, group and set files).
//
// A line is the bytes up to a CR, whose next byte (the LF) is read and dropped, or up to an LF
// alone (textfile/line_end.h). The files are opened through textfile/plain_text.h, which reads
// UTF-8 files as Shift-JIS and gives a last line without line end its line end. A line holds
// at most 255 bytes: a 256th byte without a line end is refused with the message and the 256
// bytes read.
#pragma once
#include <cstdio>
#include <string>

inline constexpr int kSelMaxLineBytes = 255;

// Reads the next line of the file into line; returns its length, or -1 at the end of the file.
// Throws SelFailure for a line that is too long.
int SelReadLine(std::FILE* file, std::string& line);
