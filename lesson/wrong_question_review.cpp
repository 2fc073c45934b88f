#include "lesson/wrong_question_review.h"

#include <algorithm>
#include <cstdio>

#include "lesson/line_kind.h"
#include "lesson/ruled_header.h"
#include "lesson/trailing_spaces.h"
#include "platform/sjis.h"
#include "uilib/crt.h"
#include "uilib/mwindow.h"

namespace cai {
namespace {

constexpr size_t kListLineBytes = 69;
constexpr size_t kViewLineBytes = 70;
constexpr int kListVisible = 20;
constexpr int kViewVisible = 20;
constexpr int kViewCapacity = 100;
constexpr int kViewColumn = 3, kViewRow = 3;
constexpr int kViewHeaderRules = 30;

bool IsCommand(const std::string& line) {
  LineKind kind = KindOfLine(line);
  return kind == LineKind::kPicture || kind == LineKind::kMusic;
}

void ShowQuestion(ProblemFile& file, int q, LessonContext& context) {
  std::vector<std::string> lines = QuestionViewLines(file, q);
  int count = static_cast<int>(lines.size());
  Mwindow& w = context.window(kWinQuestionView);
  char title[128];
  const char* format = count <= kViewVisible
                           ? "問題は全部で%d行あります"
                           : "問題は全部で%d行あります　[↓を押せば画面がｽｸﾛｰﾙします]";
  std::snprintf(title, sizeof title, pf::Sjis(format).c_str(), count);
  w.SetTitle(title);
  for (int k = 0; k < count; ++k) w.SetItem(k + 1, lines[static_cast<size_t>(k)].c_str());
  w.SetSize(w.Width(), std::min(count, kViewVisible));
  w.SetCount(count > kViewVisible ? count : 0);
  w.SetPos(kViewColumn, kViewRow);
  context.crt->CrtPushScrn();
  int line = 1;
  w.Run(line, context.colourFlag, count > kViewVisible ? Mwindow::kSelect : Mwindow::kShow);
  context.crt->CrtPopScrn();
}

}  // namespace

std::string MissedQuestionLine(ProblemFile& file, int q) {
  char number[8];
  std::snprintf(number, sizeof number, "%3d", q);
  std::string text = std::string(number) + kVerticalRuleCharacter;
  if (!file.SeekQuestion(q)) return text;
  while (file.ReadLine()) {
    std::string line = file.CurrentLine();
    if (IsIdentificationLine(line)) {
      if (!file.ReadLine()) break;
      line = file.CurrentLine();
    }
    LineKind kind = KindOfLine(line);
    if (kind == LineKind::kAnswerStart || kind == LineKind::kHintStart) break;
    if (IsCommand(line)) continue;
    text += line;
    if (text.size() >= kListLineBytes + 1) {
      text = pf::SjisCut(text, kListLineBytes);
      break;
    }
    text = WithoutTrailingSpaces(text);
  }
  return text;
}

std::vector<std::string> QuestionViewLines(ProblemFile& file, int q) {
  std::vector<std::string> lines = {RuledHeader(pf::Sjis("【問　題】"), kViewHeaderRules)};
  if (!file.SeekQuestion(q)) return lines;
  while (static_cast<int>(lines.size()) < kViewCapacity && file.ReadLine()) {
    std::string line = file.CurrentLine();
    LineKind kind = KindOfLine(line);
    if (kind == LineKind::kEnd) break;
    if (IsCommand(line)) continue;
    if (kind == LineKind::kAnswerStart)
      line = RuledHeader(pf::Sjis("【回　答】"), kViewHeaderRules);
    else if (kind == LineKind::kHintStart)
      line = RuledHeader(pf::Sjis("【ヒント】"), kViewHeaderRules);
    else
      line.resize(std::min(line.size(), kViewLineBytes));
    lines.push_back(line);
  }
  return lines;
}

void ReviewWrongQuestions(
    ProblemFile& file, const std::vector<int>& wrongList, LessonContext& context) {
  Mwindow& list = context.window(kWinMissedList);
  int count = static_cast<int>(wrongList.size());
  for (int k = 0; k < count; ++k)
    list.SetItem(k + 1, MissedQuestionLine(file, wrongList[static_cast<size_t>(k)] + 1).c_str());
  list.SetSize(list.Width(), std::min(count, kListVisible));
  list.SetCount(count > kListVisible ? count : 0);
  list.SetPos(0, 0);
  char guide[128];
  std::snprintf(guide, sizeof guide,
      pf::Sjis("全部で %3d問あります                                  終了は[ESC]").c_str(), count);
  list.SetGuide(guide);
  int cursor = 1;
  for (;;) {
    int line = cursor;
    if (list.Run(line, context.colourFlag, Mwindow::kSelect) != Mwindow::kResultPicked) break;
    cursor = line;
    ShowQuestion(file, wrongList[static_cast<size_t>(line - 1)] + 1, context);
  }
  file.Seek({0, 1});  // the beginning of the file: line 1 is read next
}

}  // namespace cai
