// Where a line of a text file ends. Both programs' files were written on machines whose lines
// end in CR LF: a CR ends the line and the byte after it is taken as its LF, whatever it is.
// Plain text files (configuration, title file, course data, the selector's files) are also
// written with editors that end lines in LF alone; there an LF ends the line as well, so such a
// file reads as the same lines as its CR LF original. A file with CR LF line ends reads the same
// under both rules. Scrambled problem and lecture files keep the CR rule alone: every byte of
// theirs is written by the course tool, and an LF byte there is text.
#pragma once
#include <cstdint>
#include <cstdio>

namespace cai {

enum class LineEnds {
  kCr,      // scrambled files: CR, then one byte taken as the LF
  kCrOrLf,  // plain text: as kCr, or an LF alone
};

// True when the byte b (already descrambled) ends the line; after a CR, the byte taken as its
// LF is read from the stream and dropped.
bool EndsLine(uint8_t b, std::FILE* stream, LineEnds ends);

}  // namespace cai
