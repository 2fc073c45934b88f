/*
 * Puts a question's header and text on the console, passing picture and music lines to their
 * commands and other lines to the markup renderer. BeginQuestionText comes first, because
 * PresentQuestionText takes its starting row from the cursor. The first refusal ends the
 * presentation and is returned with the line that caused it.
 */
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
                                                MarkupRenderer& markup, Fread& reader,
                                                const QuestionTextSettings& settings,
                                                bool& pictureToClear) {
  int row = con::WhereY();
  for (const NumberedLine& line : text) {
    const LineKind kind = KindOfLine(line.text);
    if (kind == LineKind::Picture) {
      reader.SetLine(line.text);
      const media::PicResult result = media::Pic_Show(reader, settings.pictureDirectory);
      // Stored before the check, so the caller learns of it even when the command refuses.
      pictureToClear = result.temporary;
      if (!result.ok) return StopAt(line, result.error);
      continue;
    }
    if (kind == LineKind::Music) {
      reader.SetLine(line.text);
      const media::MusicResult result = media::Mml_Command(reader, settings.music);
      if (!result.ok) return StopAt(line, result.error);
      continue;
    }
    if (row > kLastQuestionTextRow) return StopAt(line, pf::Sjis("問題の表示行が２４を越えています\n"));
    markup.PrintLine(line.text);
    // Taken before the line end is printed: if that scrolls the screen, the cursor row no longer
    // shows that the text moved past the limit.
    row = con::WhereY() + 1;
    con::Puts("\r\n");
  }
  return std::nullopt;
}

}  // namespace cai
