// The headless front end: keys from a script, a virtual clock, screen dumps and a WAV of the
// beeper. The script is read one line at a time, only when the program asks for a key, so a
// child process started by the program goes on reading the same script where it stopped.
//
// Script lines: F1..F10 UP DOWN LEFT RIGHT RET ESC BS TAB INS DEL PGUP PGDN S-UP S-DOWN S-RET
// C-C, "text" (typed as Shift-JIS), dump NAME (a file name: no slash, backslash or ".."),
// sleep MS; empty lines and lines starting with '#' are ignored. Any other line ends the program
// with exit status 4; the end of the script while the program waits for a key writes the dump
// "end" and ends it with exit status 3. SIGHUP or SIGTERM during the wait for a line is no end
// of the script: the program shuts down with the signal's status (129, 143).
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "platform/frontend/frontend.h"

namespace pf {

class LineSource {
 public:
  virtual ~LineSource() = default;
  // False at the end, or (standard input) when SIGHUP or SIGTERM cut the wait for it short.
  virtual bool ReadLine(std::string& line) = 0;
};
// Standard input, read byte by byte so that nothing beyond the line is consumed.
std::unique_ptr<LineSource> StdinLines();
std::unique_ptr<LineSource> StringLines(std::string script);

struct HeadlessOptions {
  std::string dumpDir;     // no dumps when empty
  std::string wavPath;     // no WAV when empty
  std::string clockStart;  // "YYYY-MM-DD HH:MM:SS"; the real time when empty
  // What happens when the script ends while a key is awaited (after the "end" dump). Default:
  // pf::Exit(3, true). Tests may throw instead.
  std::function<void()> onScriptEnd;
  // A line the front end does not understand. Default: message and pf::Exit(4, true).
  std::function<void(const std::string& line)> onBadLine;
};

// The front end of a scripted run: the script on standard input, options from PAVO_DUMP_DIR,
// PAVO_WAV and PAVO_CLOCK. nullptr, with the error, when PAVO_CLOCK is set but is no valid
// date and time.
std::unique_ptr<Frontend> MakeHeadlessFromEnvironment(std::string& error);

std::unique_ptr<Frontend> MakeHeadless(std::unique_ptr<LineSource> script, HeadlessOptions options);

// Seconds since the epoch of the local time "YYYY-MM-DD HH:MM:SS"; -1 unless the text is
// exactly of that form and names a date of the calendar and a time of the day, from 1970 on.
long long ParseClockStart(const std::string& text);

}  // namespace pf
