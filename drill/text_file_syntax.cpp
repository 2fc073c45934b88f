#include "drill/text_file_syntax.h"

#include <climits>
#include <cstdio>
#include <cstdlib>

#include "drill/program_state.h"
#include "platform/sjis.h"
#include "textfile/plain_text.h"

namespace cai {

const std::string& CaiKeySeparators() {
  static const std::string separators = pf::Sjis("＝") + "=,";
  return separators;
}

bool CaiIsCommentOrBlank(std::string_view line) {
  static const std::string fullWidthAsterisk = pf::Sjis("＊");
  if (line.substr(0, 2) == fullWidthAsterisk) return true;
  if (!line.empty() && (line[0] == '*' || line[0] == ';')) return true;
  return line.find_first_not_of(' ') == std::string_view::npos;
}

int CaiDecimalValue(const char* text) {
  long long value = std::strtoll(text, nullptr, 10);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

TextFile::TextFile(const std::string& path) : file_(OpenPlainText(path)) {
  if (!file_) return;
  ProgramState& s = State();
  s.currentLineNumber = 0;
  s.currentTextFile = path;
}

TextFile::~TextFile() {
  if (!file_) return;
  std::fclose(file_);
  State().currentTextFile.clear();
}

}  // namespace cai
