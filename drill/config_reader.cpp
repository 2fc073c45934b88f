#include "drill/config_reader.h"

#include <cstring>
#include <functional>
#include <vector>

#include "drill/course_titles.h"
#include "drill/error_report.h"
#include "drill/program_state.h"
#include "drill/text_file_syntax.h"
#include "platform/sjis.h"

namespace cai {
namespace {

constexpr int kValueLineTokens = 2;
constexpr int kTitleLineTokens = 5;
constexpr size_t kMessageBytes = 40;

// A line the program stops on: thrown from the rules of its key, refused where the line is read.
struct LineRefused {
  std::string message;  // Shift-JIS
};

[[noreturn]] void ValueError(const char* utf8Message) { throw LineRefused{pf::Sjis(utf8Message)}; }

// The literal is converted to Shift-JIS, the encoding of the file's text, and must match the value
// in full.
bool Is(const char* value, const char* utf8) { return pf::Sjis(utf8) == value; }

// "する" / "しない".
bool YesNo(const char* value) {
  if (Is(value, "する")) return true;
  if (!Is(value, "しない")) ValueError("する、しない のどちらかを指定して下さい\n");
  return false;
}

// A number in [low, high]; the message when it is outside.
int Number(const char* value, int low, int high, const char* utf8Message) {
  int n = CaiDecimalValue(value);
  if (n < low || n > high) ValueError(utf8Message);
  return n;
}

// Rows start at 2, so the default 0 can keep meaning that no row was given.
int MessageRow(const char* value) {
  return Number(value, 2, 20, "指定出来るＹ座標は２～２０です\n");
}

struct ConfigKey {
  const char* utf8Key;
  std::function<void(const char* value, CaiConfig& config, ProgramState& state)> apply;
};

// The keys in the order in which a line's key is compared with them. "タイトル" is handled
// apart (five tokens).
const std::vector<ConfigKey>& ValueKeys() {
  static const std::vector<ConfigKey> keys = {
      {"解答下線",
          [](const char* v, CaiConfig& c, ProgramState&) { c.answerUnderline = YesNo(v); }},
      {"ＣＡＩタイトル",
          [](const char* v, CaiConfig& c, ProgramState&) {
            c.programTitle = pf::SjisFit(v, kProgramTitleBytes);
          }},
      {"選択", [](const char* v, CaiConfig& c,
                   ProgramState&) { c.choices = Number(v, 1, 5, "指定できるのは１～５です\n"); }},
      {"合格点",
          [](const char* v, CaiConfig& c, ProgramState&) {
            c.passMark = Number(v, 1, 100, "指定できるのは１～１００です\n");
            c.passMarkGiven = true;
          }},
      {"枠",
          [](const char* v, CaiConfig& c, ProgramState&) {
            if (Is(v, "リバース"))
              c.frameStyle = kFrameReverse;
            else if (Is(v, "罫線"))
              c.frameStyle = kFrameRuled;
            else
              ValueError("枠は、「リバース、罫線」が指定出来ます\n");
          }},
      {"問題色",
          [](const char* v, CaiConfig& c, ProgramState&) {
            if (Is(v, "白"))
              c.questionColour = 15;
            else if (Is(v, "緑"))
              c.questionColour = 2;
            else
              ValueError("色は、白と緑のみ指定出来ます\n");
          }},
      {"正解ＭＳＧ位置",
          [](const char* v, CaiConfig& c, ProgramState&) { c.correctMessageRow = MessageRow(v); }},
      {"不正解ＭＳＧ位置",
          [](const char* v, CaiConfig& c, ProgramState&) { c.wrongMessageRow = MessageRow(v); }},
      {"正解ＭＳＧ", [](const char* v, CaiConfig& c,
                         ProgramState&) { c.correctMessage = pf::SjisFit(v, kMessageBytes); }},
      {"不正解ＭＳＧ", [](const char* v, CaiConfig& c,
                           ProgramState&) { c.wrongMessage = pf::SjisFit(v, kMessageBytes); }},
      {"入力最大回数",
          [](const char* v, CaiConfig& c, ProgramState&) {
            c.maxMisses = Number(v, 1, 999, "回数は 1～999 です\n");
          }},
      {"画面",
          [](const char* v, CaiConfig&, ProgramState& s) {
            if (Is(v, "カラー"))
              s.colourFlag = 1;
            else if (Is(v, "白黒"))
              s.colourFlag = 0;
            else
              ValueError("カラー、白黒 のどちらかを指定して下さい\n");
          }},
      {"正解サウンド",
          [](const char* v, CaiConfig& c, ProgramState&) { c.answerSound = YesNo(v); }},
      {"音楽", [](const char* v, CaiConfig& c, ProgramState&) { c.music = YesNo(v); }},
      {"成績記録", [](const char* v, CaiConfig& c, ProgramState&) { c.recordGrades = YesNo(v); }},
  };
  return keys;
}

// The key counts as a token, so a value line has one value. A message text with a comma in it
// splits into three tokens and is refused.
void CheckTokenCount(int tokenCount, int wanted) {
  if (tokenCount != wanted) ValueError("パラメーターの数が違います\n");
}

void HandleLine(int tokenCount) {
  ProgramState& s = State();
  const char* key = s.reader.Token(0);
  if (Is(key, "タイトル")) {
    CheckTokenCount(tokenCount, kTitleLineTokens);
    if (auto error = CaiAddCourse(s.reader)) throw LineRefused{*error};
    return;
  }
  for (const ConfigKey& k : ValueKeys()) {
    if (!Is(key, k.utf8Key)) continue;
    CheckTokenCount(tokenCount, kValueLineTokens);
    k.apply(s.reader.Token(1), s.config, s);
    return;
  }
  if (!CaiIsCommentOrBlank(s.currentLine.data())) ValueError("識別出来ない行があります\n");
}

}  // namespace

void CaiReadConfig(const CaiRefusal& refuse) {
  ProgramState& s = State();
  s.courses.count = 0;
  s.currentLineNumber = 0;
  TextFile file(s.configFileName);
  if (!file.IsOpen()) return;
  while (CaiReadLine(file.Stream(), false) == 0) {
    try {
      HandleLine(s.reader.Split(CaiKeySeparators()));
    } catch (const LineRefused& refused) {
      refuse(refused.message, ErrorMode::kWithLine);
    }
  }
}

}  // namespace cai
