#include "lesson/question_text.h"

#include <cstdio>

#include "lesson/line_kind.h"
#include "lesson/ruled_header.h"
#include "media/music_command.h"
#include "media/picture_command.h"
#include "platform/console.h"
#include "platform/sjis.h"

namespace cai {
namespace {

constexpr int kQuestionHeaderRules = 32;
constexpr int kTypedHeaderRules = 34;
constexpr int kModelAnswerRules = 35;

void PrintLineEnd() { con::Puts("\r\n"); }

// A prompt, a blank row, line 1 and a blank row.
void PrintPrompt(MarkupRenderer& markup, const char* utf8Prompt, const std::string& line1) {
  markup.PrintLine(pf::Sjis(utf8Prompt));
  PrintLineEnd();
  PrintLineEnd();
  markup.PrintLine(line1);
  PrintLineEnd();
  PrintLineEnd();
}

void PrintLabelled(MarkupRenderer& markup, const char* utf8Label, const std::string& text) {
  markup.PrintLine(pf::Sjis(utf8Label) + text);
  PrintLineEnd();
}

ProblemError StopAt(const NumberedLine& line, std::string sjisMessage) {
  return ProblemError{std::move(sjisMessage), true, line.number, line.text};
}

}  // namespace

void BeginQuestionText(int number) {
  char label[32];
  std::snprintf(label, sizeof label, pf::Sjis("【問 題 No.%3d】").c_str(), number);
  con::GotoXY(1, kQuestionHeaderRow);
  con::Puts(RuledHeader(label, kQuestionHeaderRules));
  con::GotoXY(1, kQuestionTextRow);
}

std::optional<ProblemError> PresentQuestionText(const std::vector<NumberedLine>& text,
    MarkupRenderer& markup, Fread& reader, const QuestionTextSettings& settings,
    bool& pictureToClear) {
  int row = con::WhereY();
  for (const NumberedLine& line : text) {
    const LineKind kind = KindOfLine(line.text);
    if (kind == LineKind::kPicture) {
      reader.SetLine(line.text);
      const media::PicResult result = media::PicShow(reader, settings.pictureDirectory);
      pictureToClear = result.temporary;
      if (!result.ok) return StopAt(line, result.error);
      continue;
    }
    if (kind == LineKind::kMusic) {
      reader.SetLine(line.text);
      const media::MusicResult result = media::MmlCommand(reader, settings.music);
      if (!result.ok) return StopAt(line, result.error);
      continue;
    }
    if (row > kLastQuestionTextRow)
      return StopAt(line, pf::Sjis("問題の表示行が２４を越えています\n"));
    markup.PrintLine(line.text);
    row = con::WhereY() + 1;
    PrintLineEnd();
  }
  return std::nullopt;
}

void PresentChoices(
    MarkupRenderer& markup, const std::string& line1, const std::vector<std::string>& options) {
  PrintPrompt(markup, "正しい答の番号を選んで下さい", line1);
  for (size_t i = 0; i < options.size(); ++i) {
    markup.PrintLine(
        std::to_string(i + 1) + ". " + options[i].substr(0, ProblemFile::kOptionTextBytes));
    PrintLineEnd();
  }
}

void PresentSpelling(MarkupRenderer& markup, const std::string& line1, const std::string& word) {
  PrintPrompt(markup, "英語を入力して下さい", pf::Sjis("日本語　") + line1);
  PrintLabelled(markup, "英　語　", word);
}

void PresentMissingLetter(
    MarkupRenderer& markup, const std::string& line1, const std::string& wordWithGap) {
  PrintPrompt(markup, "欠けている文字を入力して下さい", pf::Sjis("日本語　") + line1);
  PrintLabelled(markup, "英　語　", wordWithGap);
}

int PrintTypedAnswerArea(const std::vector<size_t>& lineBytes, bool underline) {
  con::SetAttr(15);
  PrintLineEnd();
  con::Puts(RuledHeader(pf::Sjis("【解答入力】"), kTypedHeaderRules));
  PrintLineEnd();
  const int firstFieldRow = con::WhereY();
  if (underline) {
    for (size_t bytes : lineBytes) {
      PrintLineEnd();
      con::Puts(std::string(bytes, '~'));
      PrintLineEnd();
    }
  }
  return firstFieldRow;
}

void PrintTranslationPrompt() {
  con::SetAttr(15);
  PrintLineEnd();
  con::Puts(pf::Sjis("訳し終わったらリターンキーを押して下さい"));
}

void PrintModelAnswer(MarkupRenderer& markup, const std::vector<std::string>& lines) {
  con::Puts("\r");
  con::Puts(RuledHeader(pf::Sjis("【正　解】"), kModelAnswerRules));
  PrintLineEnd();
  for (const std::string& line : lines) {
    markup.PrintLine(line);
    PrintLineEnd();
  }
}

int PrintSelfGradeRequest() {
  con::SetAttr(15);
  PrintLineEnd();
  con::Puts(pf::Sjis("正解なら 1 を、不正解なら 2 を入力して下さい。"));
  PrintLineEnd();
  const int fieldRow = con::WhereY();
  PrintLineEnd();
  con::Puts("~");
  return fieldRow;
}

}  // namespace cai
