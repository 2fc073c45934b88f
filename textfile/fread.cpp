#include "textfile/fread.h"

#include <cstdlib>
#include <cstring>

#include "platform/sjis.h"
#include "textfile/line_end.h"
#include "textfile/scramble.h"

namespace cai {
namespace {

std::function<void(const std::string&)>& FatalHandler() {
  static std::function<void(const std::string&)> handler = [](const std::string& message) {
    std::fputs(pf::SjisToUtf8(message).c_str(), stderr);
    std::exit(1);
  };
  return handler;
}

void CopyTerminated(char* destination, size_t capacity, const char* source) {
  size_t n = std::min(std::strlen(source), capacity - 1);
  std::memcpy(destination, source, n);
  destination[n] = '\0';
}

}  // namespace

Fread::Fread() = default;

void Fread::SetFatalHandler(std::function<void(const std::string&)> handler) {
  FatalHandler() = std::move(handler);
}

int Fread::ReadLine(
    std::FILE* stream, char* destination, bool descramble, int& lineCounter, int& length) {
  ++lineCounter;
  int i = 0;
  for (;; ++i) {
    if (i > kMaxLineBytes) FatalHandler()(pf::Sjis(std::string(kLineTooLongMessage) + "\n"));
    int c = std::fgetc(stream);
    if (c == EOF) return -1;
    uint8_t b = static_cast<uint8_t>(c);
    if (descramble) b = DescrambleByte(b);
    if (EndsLine(b, stream, descramble ? LineEnds::kCr : LineEnds::kCrOrLf)) break;
    line_[i] = static_cast<char>(b);
  }
  line_[i] = '\0';
  std::memcpy(destination, line_.data(), i + 1);
  length = i;
  return 0;
}

int Fread::CharLength(int pos, int end) const {
  if (!pf::SjisIsLead(static_cast<uint8_t>(line_[pos]))) return 1;
  return pos + 1 < end ? 2 : 0;
}

bool Fread::IsSeparatorAt(int pos, int end, std::string_view separators, int& length) const {
  length = CharLength(pos, end);
  for (size_t s = 0; s < separators.size();) {
    int sepLength =
        pf::SjisIsLead(static_cast<uint8_t>(separators[s])) && s + 1 < separators.size() ? 2 : 1;
    if (sepLength == length && std::memcmp(&line_[pos], &separators[s], length) == 0) return true;
    s += sepLength;
  }
  return false;
}

bool Fread::StoreToken(int start, int end) {
  if (count_ == kMaxTokens) {
    CopyTerminated(
        errorText_.data(), errorText_.size(), pf::Sjis("トークンが多すぎます\n").c_str());
    return false;
  }
  // Tokens longer than the buffer are cut, never in the middle of a double-byte character.
  int n = 0;
  while (start + n < end) {
    int len = CharLength(start + n, end);
    if (len == 0 || n + len > kTokenBytes - 1) break;
    n += len;
  }
  char* token = tokens_[count_].data();
  std::memcpy(token, &line_[start], n);
  while (n > 1 && token[n - 1] == ' ') --n;
  token[n] = '\0';
  ++count_;
  return true;
}

int Fread::Split(std::string_view separators) {
  count_ = 0;
  next_ = 0;
  tokens_[0][0] = '\0';
  // Measured before the loop puts zero bytes into the line. Separator runs count once: "a,,b"
  // split at ',' gives two tokens.
  const int end = static_cast<int>(std::strlen(line_.data()));
  int pos = 0;
  for (;;) {
    int len = 0;
    while (pos < end && IsSeparatorAt(pos, end, separators, len) && len > 0) pos += len;
    if (pos >= end || CharLength(pos, end) == 0) return count_;
    const int start = pos;
    int tokenEnd = end;
    while (pos < end) {
      if (CharLength(pos, end) == 0) {  // a broken pair ends the line
        tokenEnd = pos;
        pos = end;
        break;
      }
      if (IsSeparatorAt(pos, end, separators, len)) {
        tokenEnd = pos;
        // From here on Line() ends at the first separator cleared, and another Split would see
        // only that part.
        std::memset(&line_[pos], 0, len);
        pos += len;
        break;
      }
      pos += len;
    }
    if (!StoreToken(start, tokenEnd)) return -1;
  }
}

const char* Fread::Token(int n) const {
  if (n < 0 || n >= kMaxTokens) return "";
  return tokens_[n].data();
}

const char* Fread::NextToken() {
  const char* t = Token(next_);
  // The index stops at 10, where Token returns an empty string.
  if (next_ < kMaxTokens) ++next_;
  return t;
}

void Fread::SetLine(std::string_view text) {
  size_t n = std::min(text.size(), static_cast<size_t>(kMaxLineBytes));
  std::memcpy(line_.data(), text.data(), n);
  line_[n] = '\0';
}

}  // namespace cai
