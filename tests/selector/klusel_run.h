// Runs the real klusel program headless in a scratch directory: files written there first, a
// key script on standard input, screen dumps read back afterwards.
#pragma once
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace sel_test {

class KluselRun {
 public:
  // A fresh, empty working directory (removed again by the destructor).
  KluselRun();
  ~KluselRun();
  KluselRun(const KluselRun&) = delete;
  KluselRun& operator=(const KluselRun&) = delete;

  const std::string& Dir() const { return dir_.Path(); }
  // Where the runs write their screen dumps.
  const std::string& DumpDir() const { return dumps_; }
  // Writes a file below the working directory: the UTF-8 text converted to Shift-JIS, "\n"
  // turned into CR LF.
  void WriteText(const std::string& relativePath, const std::string& utf8);
  // Writes the bytes exactly.
  void WriteBytes(const std::string& relativePath, const std::string& bytes);

  // Makes a directory below the working directory the one the runs start in.
  void StartIn(const std::string& relativePath) { startDir_ = dir_ / relativePath; }

  // Runs klusel with the arguments, the script on standard input, in the working directory (or
  // the one StartIn chose).
  // Returns the exit status (-1 when it did not exit normally).
  int Run(const std::string& script, const std::vector<std::string>& args = {});

  // The rows (1..25, UTF-8, trailing spaces cut) of a dump written by the run; empty when the
  // dump does not exist.
  std::vector<std::string> Dump(const std::string& name) const;
  // Row of a dump (1-based), "" when absent.
  std::string Row(const std::string& name, int row) const;
  // The text of columns col .. col + count - 1 (1-based) of a dump's row, trailing spaces kept
  // within the range; a two-column character counts two.
  std::string Text(const std::string& name, int row, int col, int count) const;
  // The attribute byte of a cell (1-based column and row) in a dump, -1 when absent.
  int Attr(const std::string& name, int col, int row) const;
  // Whether a dump with that name was written.
  bool HasDump(const std::string& name) const;

 private:
  testing_support::TempDir dir_;
  std::string startDir_ = dir_.Path();
  std::string dumps_;
};

// Text that contains the needle; for readable failure messages in EXPECT_PRED2.
bool Contains(const std::string& haystack, const std::string& needle);

}  // namespace sel_test
