#include "tests/selector/klusel_run.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/sjis.h"
#include "text/utf8.h"

namespace sel_test {

namespace fs = std::filesystem;

KluselRun::KluselRun() {
  dumps_ = dir_ / ".dumps";
  fs::create_directory(dumps_);
}

KluselRun::~KluselRun() = default;

void KluselRun::WriteBytes(const std::string& relativePath, const std::string& bytes) {
  fs::path path = fs::path(dir_.Path()) / relativePath;
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// The line ends are added after the conversion. That can't split a character, because 0x0A is
// never the second byte of a Shift_JIS pair. "d 1\nOne\n" grows from 8 to 10 bytes.
void KluselRun::WriteText(const std::string& relativePath, const std::string& utf8) {
  std::string crlf;
  for (char c : pf::Sjis(utf8)) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  WriteBytes(relativePath, crlf);
}

// Returns the program's exit status, or -1 if the fork failed or a signal ended the child. Status
// 120 means the child couldn't open its files or change directory, and 121 that the program
// couldn't be executed.
int KluselRun::Run(const std::string& script, const std::vector<std::string>& args) {
  const std::string scriptPath = dumps_ + "/script.txt";
  std::ofstream(scriptPath, std::ios::binary) << script;
  pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    int in = ::open(scriptPath.c_str(), O_RDONLY);
    int out = ::open((dumps_ + "/output.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The child leaves with _exit so that it neither flushes output buffers copied from the test
    // process nor runs that process's exit handlers.
    if (in < 0 || out < 0 || ::chdir(startDir_.c_str()) != 0) ::_exit(120);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(out, 2);
    ::setenv("PAVO_DISPLAY", "headless", 1);
    ::setenv("PAVO_DUMP_DIR", dumps_.c_str(), 1);
    ::setenv("PAVO_CLOCK", "2024-04-01 09:00:00", 1);
    ::alarm(60);  // a run that hangs is killed instead of blocking the suite
    // execv wants non-const pointers and a null pointer at the end. The pointers refer to the
    // caller's strings, which live on in the child's copy of memory.
    std::vector<char*> argv{const_cast<char*>(KLUSEL_PROGRAM)};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(KLUSEL_PROGRAM, argv.data());
    ::_exit(121);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool KluselRun::HasDump(const std::string& name) const {
  return fs::exists(dumps_ + "/" + name + ".txt");
}

std::vector<std::string> KluselRun::Dump(const std::string& name) const {
  std::vector<std::string> rows;
  std::ifstream in(dumps_ + "/" + name + ".txt", std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    // Blank rows stay as "", so the row numbers still match the screen.
    size_t end = line.find_last_not_of(' ');
    rows.push_back(end == std::string::npos ? "" : line.substr(0, end + 1));
  }
  return rows;
}

std::string KluselRun::Row(const std::string& name, int row) const {
  std::vector<std::string> rows = Dump(name);
  return row >= 1 && row <= static_cast<int>(rows.size()) ? rows[row - 1] : "";
}

namespace {

// Columns a UTF-8 character of a dump takes: ASCII, box drawing and half-width forms one,
// everything else two.
int ColumnsOf(char32_t c) {
  // For example, half-width ｱ (U+FF71) takes one column and あ (U+3042) two.
  if (c < 0x80 || (c >= 0x2500 && c <= 0x257F) || (c >= 0xFF61 && c <= 0xFF9F)) return 1;
  return 2;
}

// The characters of a UTF-8 row, one entry per screen column ("" for the right half of a
// two-column character).
std::vector<std::string> Cells(const std::string& row) {
  std::vector<std::string> cells;
  size_t i = 0;
  while (i < row.size()) {
    const text::Utf8Char c = text::FirstUtf8Char(std::string_view(row).substr(i));
    cells.push_back(row.substr(i, c.length));
    if (ColumnsOf(c.codePoint) == 2) cells.push_back("");
    i += c.length;
  }
  return cells;
}

}  // namespace

// `count` is in screen columns, so a two-column character uses up two. Columns past the end of the
// row read as spaces, which puts back the blanks that Dump removed.
std::string KluselRun::Text(const std::string& name, int row, int col, int count) const {
  std::vector<std::string> cells = Cells(Row(name, row));
  std::string text;
  for (int c = col; c < col + count; ++c)
    text += c >= 1 && c <= static_cast<int>(cells.size()) ? cells[c - 1] : " ";
  return text;
}

int KluselRun::Attr(const std::string& name, int col, int row) const {
  std::ifstream in(dumps_ + "/" + name + ".attr", std::ios::binary);
  std::string line;
  for (int r = 1; r <= row; ++r)
    if (!std::getline(in, line)) return -1;
  // Each column is two hex digits, so column 3 is read from offset 4 and needs a line of at least
  // 6 characters.
  if (col < 1 || static_cast<size_t>(col * 2) > line.size()) return -1;
  return static_cast<int>(std::strtol(line.substr((col - 1) * 2, 2).c_str(), nullptr, 16));
}

bool Contains(const std::string& haystack, const std::string& needle) {
  return haystack.find(needle) != std::string::npos;
}

}  // namespace sel_test
