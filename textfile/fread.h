// Fread: the line reader of every text file of the drill program (configuration, titles,
// course data, problem and lecture files). It reads one line at a time (bytes up to CR, the byte
// after the CR taken as the LF; in plain text files an LF alone ends a line too, see
// textfile/line_end.h), descrambles problem and lecture files on the way, keeps the
// line for error reports and splits it into at most ten tokens at a set of separator characters,
// which may be double-byte Shift-JIS characters and match only as whole characters.
#pragma once
#include <array>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

namespace cai {

class Fread {
 public:
  static constexpr int kMaxLineBytes = 1000;
  static constexpr int kMaxTokens = 10;
  static constexpr int kTokenBytes = 256;  // 255 bytes and a terminator
  // What a line of more than kMaxLineBytes ends the program with (UTF-8).
  static constexpr const char* kLineTooLongMessage = "１行の文字数が１０００文字を越しています";

  Fread();

  // Reads the next line into the line buffer and copies it, terminated, to destination (at least
  // kMaxLineBytes + 1 bytes). Adds 1 to lineCounter first, also at the end of the file. Returns 0
  // when a line was read (length := its bytes), -1 at the end of the file (the bytes of a last
  // line without line end are dropped; destination and length stay as they were: plain text
  // files are opened through textfile/plain_text.h, which ends such a line). A line of more than
  // 1000 bytes ends the program through the fatal handler.
  int ReadLine(
      std::FILE* stream, char* destination, bool descramble, int& lineCounter, int& length);

  // Splits the line buffer at the separator characters (Shift-JIS). Returns the number of tokens
  // (0 to 10), or -1 when the line holds more than ten (ErrorText then says so and tokens 0 to 9
  // hold the first ten). Trailing spaces of each token are removed, but never its first byte.
  int Split(std::string_view separators);

  const char* Token(int n) const;  // n = 0 .. 9; buffers beyond the count keep older tokens
  const char* NextToken();         // the token at the next-token index, which then advances
  const char* ErrorText() const { return errorText_.data(); }
  void SetLine(std::string_view text);  // the line to split, without reading
  const char* Line() const { return line_.data(); }

  // What ends the program when a line is too long (message in Shift-JIS). The drill program
  // installs one that restores the system first; the default writes to standard error and
  // exits with status 1.
  static void SetFatalHandler(std::function<void(const std::string& message)> handler);

 private:
  // Length in bytes of the character at pos, 0 for a broken pair (a lead byte at the end).
  int CharLength(int pos, int end) const;
  bool IsSeparatorAt(int pos, int end, std::string_view separators, int& length) const;
  bool StoreToken(int start, int end);

  std::array<std::array<char, kTokenBytes>, kMaxTokens> tokens_{};
  std::array<char, kMaxLineBytes + 1> line_{};
  std::array<char, 81> errorText_{};
  int count_ = 0;
  int next_ = 0;
};

}  // namespace cai
