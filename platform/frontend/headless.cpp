#include "platform/frontend/headless.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>

#include "platform/dos.h"
#include "platform/frontend/typing.h"
#include "platform/machine.h"
#include "platform/platform.h"
#include "platform/screen_dump.h"
#include "platform/wav_file.h"

namespace pf {
namespace {

// Waits until standard input has a byte (or its end) to read; false when SIGHUP or SIGTERM
// asked the program to end first. The two signals are held back from the look at the request
// until the wait has begun, so one that arrives in between still ends the wait.
bool AwaitInputByte() {
  sigset_t ending, previous;
  sigemptyset(&ending);
  sigaddset(&ending, SIGHUP);
  sigaddset(&ending, SIGTERM);
  sigprocmask(SIG_BLOCK, &ending, &previous);
  pollfd input{STDIN_FILENO, POLLIN, 0};
  // ppoll swaps in the previous mask for the length of the wait only. EINTR goes round to look at
  // the request again; another error leaves the loop and shows up at the read.
  while (!TerminationRequested() && ::ppoll(&input, 1, nullptr, &previous) < 0 && errno == EINTR) {
  }
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  // Asked again because a signal held back until now is delivered when the mask is restored.
  return !TerminationRequested();
}

class StdinLineSource : public LineSource {
 public:
  // An empty line gives true with an empty string, so it differs from the end. A last line without
  // a newline still counts; the call after it reports the end.
  bool ReadLine(std::string& line) override {
    line.clear();
    char c;
    while (AwaitInputByte()) {
      ssize_t n = ::read(STDIN_FILENO, &c, 1);
      if (n < 0 && errno == EINTR) continue;
      if (n != 1) return !line.empty();
      if (c == '\n') return true;
      line += c;
    }
    return false;  // told to end: what was read of the line is of no use
  }
};

class StringLineSource : public LineSource {
 public:
  explicit StringLineSource(std::string s) : text_(std::move(s)) {}
  bool ReadLine(std::string& line) override {
    if (pos_ >= text_.size()) return false;
    size_t end = text_.find('\n', pos_);
    if (end == std::string::npos) end = text_.size();
    line = text_.substr(pos_, end - pos_);
    // Steps over the newline, and past the end after an unfinished last line: "a\nb" gives "a"
    // (pos_ 2), "b" (pos_ 4), then false. "a\n" is one line, with no empty one after it.
    pos_ = end + 1;
    return true;
  }

 private:
  std::string text_;
  size_t pos_ = 0;
};

// One named key. isPhys decides which field counts: key for PressKey, or byte for PushKey. The
// other is a filler, such as the F1 in the entry for RET.
struct KeyAction {
  PhysKey key;
  bool isPhys;
  uint8_t byte;
  bool shift;
};

const std::map<std::string, KeyAction>& KeyNames() {
  static const std::map<std::string, KeyAction> names = {
      {"F1", {PhysKey::kF1, true, 0, false}},
      {"F2", {PhysKey::kF2, true, 0, false}},
      {"F3", {PhysKey::kF3, true, 0, false}},
      {"F4", {PhysKey::kF4, true, 0, false}},
      {"F5", {PhysKey::kF5, true, 0, false}},
      {"F6", {PhysKey::kF6, true, 0, false}},
      {"F7", {PhysKey::kF7, true, 0, false}},
      {"F8", {PhysKey::kF8, true, 0, false}},
      {"F9", {PhysKey::kF9, true, 0, false}},
      {"F10", {PhysKey::kF10, true, 0, false}},
      {"UP", {PhysKey::kUp, true, 0, false}},
      {"DOWN", {PhysKey::kDown, true, 0, false}},
      {"LEFT", {PhysKey::kLeft, true, 0, false}},
      {"RIGHT", {PhysKey::kRight, true, 0, false}},
      {"S-UP", {PhysKey::kUp, true, 0, true}},
      {"S-DOWN", {PhysKey::kDown, true, 0, true}},
      {"INS", {PhysKey::kIns, true, 0, false}},
      {"DEL", {PhysKey::kDel, true, 0, false}},
      {"PGUP", {PhysKey::kRollDown, true, 0, false}},
      {"PGDN", {PhysKey::kRollUp, true, 0, false}},
      {"RET", {PhysKey::kF1, false, 0x0D, false}},
      {"S-RET", {PhysKey::kF1, false, 0x0D, true}},
      {"ESC", {PhysKey::kF1, false, 0x1B, false}},
      {"BS", {PhysKey::kF1, false, 0x08, false}},
      {"TAB", {PhysKey::kF1, false, 0x09, false}},
      {"C-C", {PhysKey::kF1, false, 0x03, false}},
  };
  return names;
}

// Dropping '\r' as well lets scripts with CRLF line ends work. Text of nothing but blanks becomes
// empty.
std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return "";
  size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

// A dump is named by one file name inside the dump directory: nothing that leads out of it.
bool IsDumpName(const std::string& name) {
  return !name.empty() && name.find_first_of("/\\") == std::string::npos &&
         name.find("..") == std::string::npos;
}

class Headless : public Frontend {
 public:
  Headless(std::unique_ptr<LineSource> script, HeadlessOptions options)
      : script_(std::move(script)), options_(std::move(options)) {}

  void Present(Machine&) override {}

  // The timeout is ignored, since virtual time stands still during a wait: only the script or a
  // signal can end it.
  bool WaitInput(Machine& m, int) override {
    std::string raw;
    while (!TerminationRequested() && script_->ReadLine(raw)) {
      // The queue gives the answer, not the line: a ROLL key or an empty "" ends the wait without
      // queueing a byte.
      if (HandleLine(m, Trim(raw))) return m.KeyQueued();
    }
    // A wait cut short by SIGHUP or SIGTERM is no end of the script: the console's key wait
    // ends the program with the signal's status.
    if (!TerminationRequested()) ScriptEnded(m);
    return m.KeyQueued();
  }

  long long WallClockStart() override {
    return options_.clockStart.empty() ? -1 : ParseClockStart(options_.clockStart);
  }
  uint64_t NowMs(Machine& m) override { return m.clockMs; }
  void Delay(Machine& m, int ms) override { m.clockMs += ms; }

  // The "exit" dump is separate from the "end" dump, so a script that ran out can leave both.
  void Shutdown(Machine& m) override {
    Dump(m, "exit");
    if (!options_.wavPath.empty()) WriteWav(options_.wavPath, m.Tones(), m.clockMs);
  }

 private:
  // True when the line was a key (or typed text).
  bool HandleLine(Machine& m, const std::string& line) {
    if (line.empty() || line[0] == '#') return false;
    auto it = KeyNames().find(line);
    if (it != KeyNames().end()) {
      const KeyAction& a = it->second;
      if (a.isPhys)
        m.PressKey(a.key, a.shift);
      else
        m.PushKey(a.byte, a.shift);
      return true;
    }
    if (line.size() >= 2 && line.front() == '"' && line.back() == '"') {
      TypeUtf8(m, line.substr(1, line.size() - 2));
      return true;
    }
    if (line.rfind("dump ", 0) == 0) {
      const std::string name = Trim(line.substr(5));
      if (IsDumpName(name)) {
        Dump(m, name);
        return false;
      }
    }
    if (line.rfind("sleep ", 0) == 0) {
      char* end = nullptr;
      long ms = std::strtol(line.c_str() + 6, &end, 10);
      if (end && *end == '\0' && ms >= 0) {
        m.clockMs += ms;
        return false;
      }
    }
    BadLine(line);
    return false;
  }

  void Dump(Machine& m, const std::string& name) {
    if (options_.dumpDir.empty() || name.empty()) return;
    if (!WriteDump(m, dos::JoinPath(options_.dumpDir, name)))
      std::fprintf(stderr, "headless: cannot write the dump %s in %s\n", name.c_str(),
          options_.dumpDir.c_str());
  }

  void ScriptEnded(Machine& m) {
    // The dump comes first because the handler may throw and the default ends the program.
    Dump(m, "end");
    if (options_.onScriptEnd)
      options_.onScriptEnd();
    else
      pf::Exit(3, true);
  }

  void BadLine(const std::string& line) {
    if (options_.onBadLine) {
      options_.onBadLine(line);
      return;
    }
    std::fprintf(stderr, "headless: unknown script line: %s\n", line.c_str());
    pf::Exit(4, true);
  }

  std::unique_ptr<LineSource> script_;
  HeadlessOptions options_;
};

}  // namespace

std::unique_ptr<LineSource> StdinLines() { return std::make_unique<StdinLineSource>(); }
std::unique_ptr<LineSource> StringLines(std::string script) {
  return std::make_unique<StringLineSource>(std::move(script));
}

std::unique_ptr<Frontend> MakeHeadlessFromEnvironment(std::string& error) {
  auto env = [](const char* name) {
    const char* v = std::getenv(name);
    return std::string(v ? v : "");
  };
  HeadlessOptions o;
  o.dumpDir = env("PAVO_DUMP_DIR");
  o.wavPath = env("PAVO_WAV");
  o.clockStart = env("PAVO_CLOCK");
  if (!o.clockStart.empty() && ParseClockStart(o.clockStart) < 0) {
    error =
        "PAVO_CLOCK must be a date and time as YYYY-MM-DD HH:MM:SS (for example "
        "2026-04-01 09:30:00), not \"" +
        o.clockStart + "\"";
    return nullptr;
  }
  return MakeHeadless(StdinLines(), std::move(o));
}

std::unique_ptr<Frontend> MakeHeadless(
    std::unique_ptr<LineSource> script, HeadlessOptions options) {
  // The dump directory is made when it is not there yet (a failure shows at the first dump).
  std::error_code ignored;
  if (!options.dumpDir.empty()) std::filesystem::create_directories(options.dumpDir, ignored);
  return std::make_unique<Headless>(std::move(script), std::move(options));
}

namespace {

// The number written in the digits text[at .. at + count - 1].
int DigitsAt(const std::string& text, size_t at, size_t count) {
  // The caller must have checked that these are digits, as stoi throws when it finds no number.
  return std::stoi(text.substr(at, count));
}

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// month must be 1 to 12, as it indexes the table. February has 29 days in 2000 and 2024 but 28 in
// 1900.
int DaysInMonth(int year, int month) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

}  // namespace

long long ParseClockStart(const std::string& text) {
  static const std::string kForm = "####-##-## ##:##:##";  // '#': a digit
  // The length has to match first: the loop and the fixed offsets below rely on it.
  if (text.size() != kForm.size()) return -1;
  for (size_t i = 0; i < kForm.size(); ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    if (kForm[i] == '#' ? !digit : text[i] != kForm[i]) return -1;
  }
  std::tm t{};
  t.tm_year = DigitsAt(text, 0, 4);
  t.tm_mon = DigitsAt(text, 5, 2);
  t.tm_mday = DigitsAt(text, 8, 2);
  t.tm_hour = DigitsAt(text, 11, 2);
  t.tm_min = DigitsAt(text, 14, 2);
  t.tm_sec = DigitsAt(text, 17, 2);
  // The fields still hold calendar numbers here. The month is tested before DaysInMonth uses it,
  // and digits alone cannot make a negative hour, minute or second.
  if (t.tm_year < 1970 || t.tm_mon < 1 || t.tm_mon > 12 || t.tm_mday < 1 ||
      t.tm_mday > DaysInMonth(t.tm_year, t.tm_mon) || t.tm_hour > 23 || t.tm_min > 59 ||
      t.tm_sec > 59)
    return -1;
  // Now to the counting of std::tm, years from 1900 and months from 0: April 2026 becomes 126 and
  // 3.
  t.tm_year -= 1900;
  t.tm_mon -= 1;
  // Lets mktime work out whether summer time applies on that date.
  t.tm_isdst = -1;
  const long long seconds = static_cast<long long>(std::mktime(&t));
  // East of Greenwich the first hours of 1970 fall before the epoch: midnight on January 1 at
  // UTC+9 is -32400, so the answer is -1.
  return seconds >= 0 ? seconds : -1;  // a local time before the epoch cannot start the clock
}

}  // namespace pf
