#include "drill/error_report.h"

#include <cstdio>

#include "drill/program_state.h"
#include "drill/shutdown.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/platform.h"
#include "platform/sjis.h"
#include "text/utf8.h"
#include "textfile/plain_text.h"

namespace cai {
namespace {

// The beginning of a file, enough to tell its encoding.
std::string FileHead(const std::string& path) {
  constexpr size_t kHeadBytes = 64 * 1024;
  std::string bytes;
  if (std::FILE* f = dos::Open(path, "rb")) {
    bytes.resize(kHeadBytes);
    // Trims the buffer to the bytes really read; a file that cannot be opened gives an empty
    // string.
    bytes.resize(std::fread(bytes.data(), 1, kHeadBytes, f));
    std::fclose(f);
  }
  return bytes;
}

// A cut at the head's end may split the last UTF-8 character: drop that partial character.
std::string_view WithoutPartialTail(std::string_view bytes) {
  size_t end = 0;
  while (end < bytes.size()) {
    const text::Utf8Char c = text::FirstUtf8Char(bytes.substr(end));
    if (c.cutOff) break;
    end += c.length;
  }
  return bytes.substr(0, end);
}

void PrintMessage(const std::string& message, ErrorMode mode) {
  const ProgramState& s = State();
  if (mode == ErrorMode::kWithLine) {
    con::StdoutWrite(pf::Sjis("エラーが発生しました\n"));
    con::StdoutWrite(pf::Sjis("\n行番号 行内容\n"));
    con::StdoutPrintf("%06d %s\n", s.currentLineNumber, s.currentLine.data());
    con::StdoutPrintf(pf::Sjis("\nエラー内容 ==> %s\n").c_str(), message.c_str());
    if (!s.currentTextFile.empty()) con::StdoutWrite(CaiUtf8Hint(s.currentTextFile));
  } else {
    con::StdoutPrintf("%s\n", message.c_str());
  }
}

}  // namespace

std::string CaiUtf8Hint(const std::string& path) {
  std::string head = FileHead(path);
  if (EncodingOf(WithoutByteOrderMark(WithoutPartialTail(head))) !=
      TextEncoding::kUtf8WithoutShiftJis)
    return "";
  return pf::Sjis("※このファイル (") + path +
         pf::Sjis(
             ") は UTF-8 で書かれていますが、Shift-JIS にない文字があるため\n"
             "  Shift-JIS として読みました。その文字を書き換えて下さい。\n");
}

void CaiError(const std::string& message, ErrorMode mode) {
  con::ClearWindow();
  con::StdoutPrintf("[ %s Ver 4.03 ]\n\n", State().config.programTitle.c_str());
  PrintMessage(message, mode);
  con::StdoutWrite(pf::Sjis("リターンキーを押して下さい\n"));
  con::Getch();
  CaiShutdown();
  pf::Exit(1);
}

}  // namespace cai
