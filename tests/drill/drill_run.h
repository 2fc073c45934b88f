// Running the built drill program headless in a directory of its own: data files written by
// the test (Shift-JIS with CR LF, problem files scrambled), a key script on standard input,
// and the screen dumps and exit status read back.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace drill_test {

using testing_support::TempDir;

void WriteBytes(const std::string& path, const std::string& bytes);
// Lines in UTF-8, written in Shift-JIS, each ended by CR LF.
void WriteSjisLines(const std::string& path, const std::vector<std::string>& utf8Lines);
// A problem file: the lines in Shift-JIS with CR LF, scrambled byte by byte.
void WriteProblemFile(const std::string& path, const std::vector<std::string>& utf8Lines);

struct RunResult {
  int exitStatus = -1;
  // A dump's 25 rows (UTF-8, trailing spaces removed); empty when the dump was not written.
  std::vector<std::string> Dump(const std::string& name) const;
  std::string dumpDir;
};

// Starts pavocai as RunDrill does, its dumps and its script (keys.script) in dumpDir, the clock
// at clockStart ("" for the real time or the caller's PAVO_CLOCK), and returns its process id.
pid_t StartDrill(const std::string& dir, const std::vector<std::string>& args,
    const std::string& script, const std::string& dumpDir, const char* clockStart = "");
// A started pavocai whose key script is written while it runs: when the lines sent so far are
// used up the program waits for more, as at a keyboard; EndScript ends the script (the program
// then ends as after the last line of a script file).
struct PipedDrill {
  pid_t pid = -1;
  int scriptFd = -1;
  void Send(const std::string& lines);
  // Asks for the dump `name` once the keys sent so far are used up, and waits until it is
  // written (true) or the program has ended without it (false; the program is then reaped).
  bool DumpAndWait(const std::string& dumpDir, const std::string& name);
  void EndScript();
  PipedDrill() = default;
  PipedDrill(PipedDrill&& other) noexcept : pid(other.pid), scriptFd(other.scriptFd) {
    other.scriptFd = -1;
  }
  PipedDrill& operator=(PipedDrill&&) = delete;
  ~PipedDrill();
};
PipedDrill StartPipedDrill(const std::string& dir, const std::vector<std::string>& args,
    const std::string& dumpDir, const char* clockStart = "");
// Waits for a started program: its exit status, or 128 + the signal that ended it.
int WaitForDrill(pid_t pid);

// Runs pavocai with the arguments in directory dir (its working directory); the key script goes
// to its standard input. Dumps are written to dir/dumps.
RunResult RunDrill(
    const std::string& dir, const std::vector<std::string>& args, const std::string& script);
// The same with the virtual clock started at a fixed moment, so that two runs show the same
// dates and times.
RunResult RunDrillAtFixedClock(
    const std::string& dir, const std::vector<std::string>& args, const std::string& script);

// True when some row of the dump equals the text (trailing spaces ignored).
bool HasRow(const std::vector<std::string>& rows, const std::string& text);
// Index (0-based) of the first row that contains the text, -1 when none does.
int FindRow(const std::vector<std::string>& rows, const std::string& text);

}  // namespace drill_test
