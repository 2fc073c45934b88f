// Runs a program under an 80 x 25 pseudo-terminal, waits until its first screen is complete,
// presses one key (↓ unless told otherwise) and counts the bytes the program writes in answer,
// against the bytes of the first screen.
//
//   tty_bytes [--before SEQUENCE]... [--key SEQUENCE] [--settle MS] [-- COMMAND ARGS...]
// Each --before sequence is sent first (waiting for the screen to settle after each), so the
// key can be measured on a later screen, e.g. the main menu after the course description.
//
// Without a command it runs the drill program on the example courses. SEQUENCE is written to
// the terminal as it is, with \e, \r and \xHH understood (default "\e[B", the ↓ key).
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
  std::vector<std::string> before;
  std::string key = "\x1b[B";
  int settleMs = 700;   // no output for this long: the screen is complete
  int limitMs = 15000;  // give up waiting for quiet after this long
  std::vector<std::string> command;
};

std::string Unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\' || i + 1 == s.size()) {
      out += s[i];
      continue;
    }
    char c = s[++i];
    if (c == 'e')
      out += '\x1b';
    else if (c == 'r')
      out += '\r';
    else if (c == 'n')
      out += '\n';
    else if (c == 'x' && i + 2 < s.size()) {
      out += static_cast<char>(std::strtol(s.substr(i + 1, 2).c_str(), nullptr, 16));
      i += 2;
    } else
      out += c;
  }
  return out;
}

bool ParseOptions(int argc, char** argv, Options& o) {
  int i = 1;
  for (; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--") {
      ++i;
      break;
    }
    if (a == "--key" && i + 1 < argc)
      o.key = Unescape(argv[++i]);
    else if (a == "--before" && i + 1 < argc)
      o.before.push_back(Unescape(argv[++i]));
    else if (a == "--settle" && i + 1 < argc)
      o.settleMs = std::atoi(argv[++i]);
    else {
      std::fprintf(stderr, "unknown argument %s\n", a.c_str());
      return false;
    }
  }
  for (; i < argc; ++i) o.command.push_back(argv[i]);
  if (o.command.empty()) o.command = {PAVO_DRILL_BINARY, PAVO_EXAMPLE_DIR};
  return true;
}

// Reads what the program writes until it has been quiet for settleMs. Returns the bytes, or
// -1 when the program ended.
long ReadUntilQuiet(int master, const Options& o, std::string* out) {
  long total = 0;
  auto start = Clock::now();
  for (;;) {
    pollfd p{master, POLLIN, 0};
    int r = poll(&p, 1, o.settleMs);
    if (r == 0) return total;
    if (r < 0) continue;
    char buf[8192];
    ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) return total > 0 ? total : -1;
    total += n;
    if (out) out->append(buf, static_cast<size_t>(n));
    if (Clock::now() - start > std::chrono::milliseconds(o.limitMs)) return total;
  }
}

void EndChild(pid_t pid, int master) {
  close(master);  // the program sees a hang-up and shuts down
  for (int i = 0; i < 50; ++i) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) return;
    usleep(20000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!ParseOptions(argc, argv, o)) return 2;
  winsize ws{};
  ws.ws_col = 80;
  ws.ws_row = 25;
  int master = -1;
  pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
  if (pid < 0) {
    std::perror("forkpty");
    return 1;
  }
  if (pid == 0) {
    setenv("TERM", "xterm-256color", 1);
    std::vector<char*> args;
    for (auto& a : o.command) args.push_back(a.data());
    args.push_back(nullptr);
    execvp(args[0], args.data());
    std::fprintf(stderr, "cannot run %s: %s\n", args[0], std::strerror(errno));
    _exit(127);
  }
  std::string first;
  long firstBytes = ReadUntilQuiet(master, o, &first);
  if (firstBytes <= 0) {
    std::fprintf(stderr, "the program wrote nothing or ended:\n%s\n", first.c_str());
    EndChild(pid, master);
    return 1;
  }
  for (const std::string& keys : o.before) {
    if (write(master, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size()))
      std::perror("write");
    std::string screen;
    long bytes = ReadUntilQuiet(master, o, &screen);
    std::printf("after a key sent before: %ld bytes\n", bytes);
  }
  if (write(master, o.key.data(), o.key.size()) != static_cast<ssize_t>(o.key.size())) {
    std::perror("write");
  }
  std::string answer;
  long keyBytes = ReadUntilQuiet(master, o, &answer);
  EndChild(pid, master);
  if (keyBytes < 0) keyBytes = 0;
  std::printf("first screen: %ld bytes\n", firstBytes);
  std::printf("after the key: %ld bytes (%.1f%% of the first screen)\n", keyBytes,
      100.0 * static_cast<double>(keyBytes) / static_cast<double>(firstBytes));
  return 0;
}
