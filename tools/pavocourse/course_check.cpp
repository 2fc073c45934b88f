#include "tools/pavocourse/course_check.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <optional>
#include <stdexcept>

#include "lesson/answer_input.h"
#include "lesson/answer_match.h"
#include "lesson/lecture_viewer.h"
#include "lesson/line_kind.h"
#include "lesson/markup_renderer.h"
#include "lesson/problem_file.h"
#include "lesson/question_text.h"
#include "lesson/trailing_spaces.h"
#include "media/music_command.h"
#include "platform/console.h"
#include "platform/sjis.h"
#include "textfile/fread.h"
#include "tools/pavocourse/lesson_screen.h"

namespace course_tool {
namespace {

using cai::LineKind;
using cai::NumberedLine;
using cai::ProblemFile;
using cai::Question;

// The drill program's message (Shift-JIS, perhaps ending in a line end) as UTF-8 without it.
std::string ProgramMessage(const std::string& sjis) {
  std::string text = pf::SjisToUtf8(sjis);
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

Issue Stop(const cai::ProblemError& error) {
  return Issue{error.withLine ? error.lineNumber : 0, ProgramMessage(error.message)};
}

// The reader of one file with the line buffer and counters that the drill program keeps.
struct FileReading {
  cai::Fread reader;
  // One byte more than the longest line, for the closing zero.
  char line[cai::Fread::kMaxLineBytes + 1] = {};
  int lineNumber = 0;
  int lineLength = 0;
  // Declared last because members are initialised in order and this one is built on the four
  // above. It updates their line buffer and counter as it reads, which is how the checks know the
  // current line.
  ProblemFile file{reader, line, lineNumber, lineLength};
};

bool StartsWithAny(const std::string& line, const char* firstBytes) {
  return !line.empty() && std::string_view(firstBytes).find(line[0]) != std::string_view::npos;
}

// --- warnings ---

void CheckMarkup(const NumberedLine& line, std::vector<Issue>& issues) {
  const std::string& text = line.text;
  for (size_t at = text.find("/@"); at != std::string::npos; at = text.find("/@", at + 2)) {
    const size_t letter = at + 2 + (at + 2 < text.size() && text[at + 2] == '_');
    if (letter >= text.size() || !std::isalpha(static_cast<unsigned char>(text[letter]))) continue;
    if (cai::MarkupCodeAt(std::string_view(text).substr(at)).length > 0) continue;
    issues.push_back(Warning(line.number,
        "\"" + text.substr(at, letter - at + 1) + "\" is no markup code; it is shown as text"));
  }
}

// where: "in the question text", "among the hints" or "as the answer (line 3)".
void CheckMarkerInText(const NumberedLine& line, const char* where, std::vector<Issue>& issues) {
  if (!StartsWithAny(line.text, "#^")) return;
  issues.push_back(Warning(line.number, std::string("a \"") + line.text[0] + "\" line " + where +
                                            ": the \"@\" line before it seems to be missing, so the"
                                            " question runs on into the next"));
}

// The line of the separator that starts alternative `alternative` (1-based count of "^").
int SeparatorLine(const Question& question, int alternative) {
  int seen = 0;
  for (size_t i = 0; i < question.answerWindow.size(); ++i) {
    if (cai::KindOfLine(question.answerWindow[i]) == LineKind::kSeparator && ++seen == alternative)
      return question.answerLine + 1 + static_cast<int>(i);
  }
  return question.answerLine;
}

void CheckTextRecord(cai::QuestionType type, const Question& question, std::vector<Issue>& issues) {
  for (const NumberedLine& line : question.text) {
    const LineKind kind = cai::KindOfLine(line.text);
    if (kind == LineKind::kPicture || kind == LineKind::kMusic) continue;
    CheckMarkup(line, issues);
    CheckMarkerInText(line, "in the question text", issues);
  }
  for (size_t i = 0; i < question.hints.size(); ++i)
    CheckMarkerInText({question.hintLine + 1 + static_cast<int>(i), question.hints[i]},
        "among the hints", issues);
  const int accepted = type == cai::kTranslation ? 1 : cai::kComparedAlternatives;
  if (question.answers.AlternativeCount() > accepted) {
    issues.push_back(Warning(SeparatorLine(question, accepted),
        type == cai::kTranslation ? "a translation shows only the first alternative as its model "
                                    "answer; the alternatives from here on are never used"
                                  : "only the first three alternatives are ever accepted; the "
                                    "alternatives from here on are never accepted"));
  }
  if (type == cai::kTranslation) {
    for (int i = 0; i < question.answers.LinesOf(0); ++i)
      CheckMarkup({question.answerLine + 1 + i, question.answers.Line(0, i)}, issues);
  }
}

void CheckThreeLineRecord(
    cai::QuestionType type, const Question& question, std::vector<Issue>& issues) {
  const NumberedLine& first = question.text.front();
  CheckMarkup(first, issues);
  CheckMarkup(question.answerText, issues);
  CheckMarkerInText(first, "in the question text", issues);
  CheckMarkerInText(question.answerText, "as the answer (line 3)", issues);
  for (const NumberedLine& line : question.unread) {
    if (cai::KindOfLine(line.text) == LineKind::kHintStart) {
      issues.push_back(Warning(
          line.number, "a course of type " + std::to_string(type) +
                           " never shows hints; this \"?\" line and its hints are not used"));
    } else if (line.number == first.number + 1 &&
               cai::KindOfLine(line.text) != LineKind::kAnswerStart) {
      issues.push_back(Warning(line.number,
          "line 2 of a question is not read and should be the \"@\" line; is it missing?"));
    }
  }
}

// With music off the melodies are not played; one that would stop the program is still worth
// a word, since the configuration may turn music on. A line that stops the program with music
// off as well has had its message.
void CheckSilentMelodies(
    const Question& question, const std::vector<int>& stoppedLines, std::vector<Issue>& issues) {
  cai::Fread reader;
  for (const NumberedLine& line : question.text) {
    if (cai::KindOfLine(line.text) != LineKind::kMusic) continue;
    if (std::find(stoppedLines.begin(), stoppedLines.end(), line.number) != stoppedLines.end())
      continue;
    reader.SetLine(line.text);
    const media::MusicResult played = media::MmlCommand(reader, true);
    if (!played.ok)
      issues.push_back(Warning(line.number,
          ProgramMessage(played.error) + " (music is off; with it on, this stops the lesson)"));
  }
}

// The typed answer area of a question whose answer lines have these lengths; the row of the
// last answer field.
int PresentTypedAnswerArea(const std::vector<size_t>& lineBytes, const CourseSettings& settings) {
  const int firstField = cai::PrintTypedAnswerArea(lineBytes, settings.answerUnderline);
  return firstField + cai::kAnswerFieldRowStep * (static_cast<int>(lineBytes.size()) - 1);
}

// The lesson's screen of one question is presented on the tool's screen between the two calls;
// the rows scrolled away meanwhile (and an answer field below the window) are what the student
// loses.
class ScreenRows {
 public:
  ScreenRows() : scrolledBefore_(con::ScrolledRows()) {}

  // lastFieldRow: the row of the last answer field; where: when the top is lost.
  void Check(int line, int lastFieldRow, const char* where, std::vector<Issue>& issues) const {
    const long scrolled = con::ScrolledRows() - scrolledBefore_;
    const long rows = scrolled + std::max<long>(cai::kLastQuestionTextRow, lastFieldRow);
    if (rows <= cai::kLastQuestionTextRow) return;
    const long lost = rows - cai::kLastQuestionTextRow;
    issues.push_back(Warning(
        line, "the question's screen takes " + std::to_string(rows) + " rows, more than the " +
                  std::to_string(cai::kLastQuestionTextRow) + " of the window: " + where + ", " +
                  (lost == 1 ? std::string("the title line scrolls away")
                             : "the top " + std::to_string(lost) +
                                   " rows (the title line first) scroll away")));
  }

 private:
  long scrolledBefore_;
};

std::vector<size_t> FirstAlternativeLengths(const Question& question) {
  std::vector<size_t> lengths;
  for (int line = 0; line < question.answers.LineCount(); ++line)
    lengths.push_back(question.answers.Line(0, line).size());
  return lengths;
}

// The rest of a typed answer or translation screen below its text.
void PresentTextAnswerArea(cai::QuestionType type, const Question& question,
    const CourseSettings& settings, cai::MarkupRenderer& markup, const ScreenRows& rows,
    std::vector<Issue>& issues) {
  const int line = question.text.front().number;
  if (type != cai::kTranslation) {
    rows.Check(line, PresentTypedAnswerArea(FirstAlternativeLengths(question), settings),
        "when the answer field appears", issues);
    return;
  }
  std::vector<std::string> modelAnswer;
  for (int i = 0; i < question.answers.LineCount(); ++i)
    modelAnswer.push_back(question.answers.Line(0, i));
  cai::PrintTranslationPrompt();
  cai::PrintModelAnswer(markup, modelAnswer);
  rows.Check(line, cai::PrintSelfGradeRequest(), "when the model answer is shown", issues);
}

// The question text on the lesson's screen, then its answer area. After a refused command the
// remaining lines are presented too, so that every command is judged; a line below the last row
// ends the question.
void PresentText(int number, cai::QuestionType type, const Question& question,
    const CourseSettings& settings, LessonScreen& screen, std::vector<Issue>& issues) {
  screen.Clear();
  const ScreenRows rows;
  cai::BeginQuestionText(number);
  cai::MarkupRenderer markup(15);
  cai::Fread commandReader;
  const cai::QuestionTextSettings textSettings{settings.music, settings.pictureDirectory};
  bool pictureToClear = false;
  std::vector<int> stoppedLines;
  std::vector<NumberedLine> rest = question.text;
  while (auto stop =
             cai::PresentQuestionText(rest, markup, commandReader, textSettings, pictureToClear)) {
    issues.push_back(Stop(*stop));
    stoppedLines.push_back(stop->lineNumber);
    if (cai::KindOfLine(stop->lineText) == LineKind::kText) break;
    auto after = std::find_if(rest.begin(), rest.end(),
        [&](const NumberedLine& l) { return l.number == stop->lineNumber; });
    rest.erase(rest.begin(), after + 1);
  }
  if (stoppedLines.empty()) PresentTextAnswerArea(type, question, settings, markup, rows, issues);
  if (!settings.music) CheckSilentMelodies(question, stoppedLines, issues);
}

// A three-line question as the lesson presents it; a multiple choice with the longest options
// it can draw (its own answer and the longest of the others').
void PresentThreeLine(int number, cai::QuestionType type, const Question& question,
    const std::vector<std::string>& longestOptions, const CourseSettings& settings,
    LessonScreen& screen, std::vector<Issue>& issues) {
  screen.Clear();
  const ScreenRows rows;
  cai::BeginQuestionText(number);
  cai::MarkupRenderer markup(15);
  const std::string& line1 = question.text.front().text;
  const std::string& word = question.answerText.text;
  size_t answerBytes = 1;  // the option's number, the missing letter
  if (type == cai::kMultipleChoice) {
    std::vector<std::string> options{word};
    for (const std::string& other : longestOptions) options.push_back(other);
    cai::PresentChoices(markup, line1, options);
  } else if (type == cai::kSpelling) {
    cai::PresentSpelling(markup, line1, word);
    answerBytes = cai::WithoutTrailingSpaces(word).size();
  } else {
    cai::PresentMissingLetter(markup, line1, word);
  }
  rows.Check(question.text.front().number, PresentTypedAnswerArea({answerBytes}, settings),
      type == cai::kMultipleChoice ? "with its longest options, when the answer field appears"
                                   : "when the answer field appears",
      issues);
}

// --- answers a student can type ---

// The number of the file line that holds line `line` of alternative `alternative`: the answer
// lines follow the "@" line, alternatives parted by one "^" line each.
int AnswerLineNumber(const Question& question, int alternative, int line) {
  int number = question.answerLine + 1 + alternative;
  for (int a = 0; a < alternative; ++a) number += question.answers.LinesOf(a);
  return number + line;
}

// The last character of Shift-JIS text, found from its start (a trail byte may look like a lead).
std::string_view LastCharacter(std::string_view sjis) {
  size_t at = 0, last = 0;
  while (at < sjis.size()) {
    last = at;
    at += pf::SjisIsLead(static_cast<uint8_t>(sjis[at])) && at + 1 < sjis.size() ? 2 : 1;
  }
  return sjis.substr(last);
}

// What stops a student from typing the answer text: judged by the lesson's own field and its
// normalisation of what was typed.
std::optional<std::string> WhyUntypable(const std::string& answer) {
  static const std::string fullWidthSpace = pf::Sjis("　");
  const size_t width = cai::AnswerInput::kAnswerFieldWidth;
  if (answer.size() > width)
    return "the answer is " + std::to_string(answer.size()) + " bytes long, more than the " +
           std::to_string(width) + " of the input field: no student can type it";
  std::string field = answer + std::string(width - answer.size(), ' ');
  if (cai::NormaliseSubmission(field.data(), static_cast<int>(width)) != answer)
    return std::string(
        "the answer starts or ends with a space, which the input field drops: no student can type "
        "it");
  if (answer.starts_with(fullWidthSpace) || LastCharacter(answer) == fullWidthSpace)
    return std::string(
        "the answer starts or ends with a full-width space (　), which no student can see to type");
  return std::nullopt;
}

void CheckTypedAnswers(
    cai::QuestionType type, const Question& question, std::vector<Issue>& issues) {
  if (type == cai::kSpelling) {
    if (auto why = WhyUntypable(cai::WithoutTrailingSpaces(question.answerText.text)))
      issues.push_back(Warning(question.answerText.number, *why));
    return;
  }
  if (type == cai::kMissingLetter) {
    const std::string& word = question.answerText.text;
    if (std::any_of(word.begin(), word.end(),
            [](char c) { return pf::SjisIsLead(static_cast<uint8_t>(c)); }))
      issues.push_back(Warning(question.answerText.number,
          "the word holds double-byte (full-width) characters: the lesson hides one byte of it, "
          "which may be half a character that no student can type"));
    return;
  }
  if (type != cai::kTypedAnswer) return;
  const int alternatives =
      std::min(question.answers.AlternativeCount(), cai::kComparedAlternatives);
  for (int a = 0; a < alternatives; ++a)
    for (int line = 0; line < question.answers.LinesOf(a); ++line)
      if (auto why = WhyUntypable(question.answers.Line(a, line)))
        issues.push_back(Warning(AnswerLineNumber(question, a, line), *why));
}

// "@" directly followed by "#" (or the end of the file).
void CheckAnswerLines(
    cai::QuestionType type, const Question& question, std::vector<Issue>& issues) {
  if (question.answers.LineCount() > 0 || question.answerLine == 0) return;
  issues.push_back(Warning(question.answerLine,
      type == cai::kTranslation
          ? "the question has no model answer (\"@\" is followed by \"#\"): the lesson shows an "
            "empty one"
          : "the question has no answer line (\"@\" is followed by \"#\"): the lesson asks for no "
            "answer and goes on, and the question counts as not answered right"));
}

// A question index made for another version of the problem file starts the lesson's questions
// (and the review of missed ones) at the wrong lines.
void CheckIndexFits(FileReading& reading, cai::QuestionType type, QuestionScan& scan) {
  // What this second reading meets was reported by the lesson's reading already.
  std::vector<cai::ProblemError> ignoredErrors;
  std::vector<Issue> ignoredIssues;
  std::vector<int32_t> starts;
  const bool read = ReadsWithoutOverlongLine(reading.lineNumber, ignoredIssues, [&] {
    starts =
        reading.file.ScanQuestions(type, ignoredErrors, {}, ProblemFile::IndexSource::kFromScan);
  });
  if (!read || starts == scan.entries) return;
  size_t first = 0;
  while (
      first < starts.size() && first < scan.entries.size() && starts[first] == scan.entries[first])
    ++first;
  scan.issues.push_back(Warning(0,
      "the question index does not fit the problem file (it has " +
          std::to_string(scan.entries.size()) + (scan.entries.size() == 1 ? " entry" : " entries") +
          " for " + Counted(starts.size(), "question") + "; the first that differs is question " +
          std::to_string(first + 1) + "): build the course again"));
}

// The options a multiple-choice question may show beside its own answer: the longest answers of
// the other questions, as many as the lesson draws.
std::vector<std::string> LongestOtherOptions(
    const std::vector<std::pair<int, Question>>& questions, size_t own, int choices) {
  std::vector<std::string> others;
  for (size_t i = 0; i < questions.size(); ++i)
    if (i != own) others.push_back(questions[i].second.answerText.text);
  const size_t drawn = std::min(others.size(), static_cast<size_t>(std::max(choices - 1, 0)));
  std::partial_sort(others.begin(), others.begin() + static_cast<long>(drawn), others.end(),
      [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  others.resize(drawn);
  return others;
}

void PresentThreeLineQuestions(cai::QuestionType type,
    const std::vector<std::pair<int, Question>>& questions, const CourseSettings& settings,
    LessonScreen& screen, std::vector<Issue>& issues) {
  for (size_t i = 0; i < questions.size(); ++i) {
    const auto& [number, question] = questions[i];
    const auto options = type == cai::kMultipleChoice
                             ? LongestOtherOptions(questions, i, settings.choices)
                             : std::vector<std::string>{};
    PresentThreeLine(number, type, question, options, settings, screen, issues);
  }
}

}  // namespace

namespace {

// The line reader ends the program on a line of more than 1000 bytes; in the course tools that
// becomes an exception, reported as the stop it is.
struct LineTooLong {
  // Still in the drill program's Shift-JIS; it is converted when the issue is made.
  std::string message;
};

}  // namespace

bool ReadsWithoutOverlongLine(
    const int& lineNumber, std::vector<Issue>& issues, const std::function<void()>& step) {
  cai::Fread::SetFatalHandler([](const std::string& message) { throw LineTooLong{message}; });
  try {
    step();
    return true;
  } catch (const LineTooLong& tooLong) {
    issues.push_back({lineNumber, ProgramMessage(tooLong.message)});
    return false;
  }
}

QuestionScan CheckProblemFile(
    std::FILE* problem, std::FILE* index, cai::QuestionType type, const CourseSettings& settings) {
  QuestionScan scan;
  FileReading reading;
  reading.file.Attach(problem, index);
  if (index && reading.file.LoadIndex() == ProblemFile::Result::kError) {
    scan.issues.push_back(Stop(reading.file.Error()));
    return scan;
  }
  LessonScreen screen;
  std::vector<std::pair<int, Question>> threeLine;  // presented once all options are known
  const auto visit = [&](int number, const Question& question) {
    CheckTypedAnswers(type, question, scan.issues);
    if (cai::HasThreeLineRecord(type)) {
      CheckThreeLineRecord(type, question, scan.issues);
      threeLine.emplace_back(number, question);
      return;
    }
    CheckTextRecord(type, question, scan.issues);
    CheckAnswerLines(type, question, scan.issues);
    PresentText(number, type, question, settings, screen, scan.issues);
  };
  std::vector<cai::ProblemError> errors;
  const auto source =
      index ? ProblemFile::IndexSource::kFromFile : ProblemFile::IndexSource::kFromScan;
  ReadsWithoutOverlongLine(reading.lineNumber, scan.issues,
      [&] { scan.entries = reading.file.ScanQuestions(type, errors, visit, source); });
  for (const auto& error : errors) scan.issues.push_back(Stop(error));
  PresentThreeLineQuestions(type, threeLine, settings, screen, scan.issues);
  if (index) CheckIndexFits(reading, type, scan);
  if (scan.entries.empty() && errors.empty())
    scan.issues.push_back(Warning(0,
        "the course has no question: its lesson shows the difficulty menu and returns "
        "to the main menu"));
  if (type == cai::kMultipleChoice && !scan.entries.empty() &&
      static_cast<int>(scan.entries.size()) < settings.choices)
    scan.issues.push_back(Warning(0, "the course has " + Counted(scan.entries.size(), "question") +
                                         ", fewer than the " + std::to_string(settings.choices) +
                                         " choices a question offers: each shows only " +
                                         std::to_string(scan.entries.size())));
  std::stable_sort(scan.issues.begin(), scan.issues.end(),
      [](const Issue& a, const Issue& b) { return a.line < b.line; });
  return scan;
}

namespace {

// The viewer waits for a key only at the end of a full page and returns to the menu as soon as
// the file ends: a last page that is not full is never seen. The page is filled on the screen
// with blank lines, as the viewer would print them, to tell how many it lacks.
Issue UnfinishedLastPage(int firstLine, cai::MarkupRenderer& renderer) {
  int blankLines = 1;
  while (!cai::PrintLectureLine(renderer, "")) ++blankLines;
  return Warning(firstLine,
      "the last page, from here to the end, is not full: the viewer returns to the menu as "
      "soon as the file ends, so no student sees it; add " +
          std::to_string(blankLines) + " blank line" + (blankLines == 1 ? "" : "s") +
          " to fill it");
}

}  // namespace

std::vector<Issue> CheckLectureFile(std::FILE* lecture) {
  std::vector<Issue> issues;
  FileReading reading;
  reading.file.Attach(lecture, nullptr);
  LessonScreen screen;
  screen.Clear();
  cai::MarkupRenderer renderer(15);
  int pageStart = 0;  // the first line of the page being filled, 0 before it has one
  const bool read = ReadsWithoutOverlongLine(reading.lineNumber, issues, [&] {
    reading.file.ReadLine();  // the version line, skipped unread
    for (int page = 1; reading.file.ReadLine();) {
      const NumberedLine line{reading.lineNumber, reading.line};
      if (pageStart == 0) pageStart = line.number;
      CheckMarkup(line, issues);
      if (!cai::PrintLectureLine(renderer, line.text)) continue;
      if (page == cai::LectureViewer::kLastPage) {
        issues.push_back({line.number, std::string(cai::LectureViewer::kPastLastPageMessage) +
                                           " (when the student turns this full page " +
                                           std::to_string(page) + ")"});
        pageStart = 0;
        return;
      }
      ++page;
      pageStart = 0;
      screen.Clear();
    }
  });
  if (read && pageStart > 0) issues.push_back(UnfinishedLastPage(pageStart, renderer));
  return issues;
}

}  // namespace course_tool
