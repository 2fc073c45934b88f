// A lesson run in-process on a headless screen: the console started as the drill program starts
// it, the program's sixteen windows configured as start-up configures them, and a LessonContext whose error
// report throws LessonStopped instead of ending the test program.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <stdexcept>
#include <string>

#include "drill/cai_config.h"
#include "drill/menu_window_set.h"
#include "drill/palette.h"
#include "lesson/lesson_context.h"
#include "platform/console.h"
#include "platform/sjis.h"
#include "tests/support/headless_session.h"
#include "textfile/fread.h"
#include "uilib/crt.h"
#include "uilib/function_keys.h"

namespace lesson_test {

// The lesson ended through the error report.
struct LessonStopped : std::runtime_error {
  LessonStopped(const std::string& sjisMessage, bool withLine, int lineNumber, std::string line)
      : std::runtime_error(pf::SjisToUtf8(sjisMessage)),
        withLine(withLine),
        lineNumber(lineNumber),
        line(pf::SjisToUtf8(line)) {}
  bool withLine;
  int lineNumber;
  std::string line;  // UTF-8
};

// Runs what must end through the error report and returns what the report was given; when it
// returns instead, the test fails and the result is an empty report.
template <class Run>
LessonStopped ReportOf(Run&& run) {
  try {
    run();
  } catch (const LessonStopped& stop) {
    return stop;
  }
  ADD_FAILURE() << "no error report";
  return LessonStopped("", false, 0, "");
}

inline pf::HeadlessOptions ClockAt(const std::string& start) {
  pf::HeadlessOptions options;
  options.clockStart = start;
  return options;
}

class LessonSession {
 public:
  // settings: what the lesson reads; windowConfig: what the window set is configured from.
  explicit LessonSession(const std::string& script, cai::LessonSettings settings = {},
      pf::HeadlessOptions options = {}, cai::CaiConfig windowConfig = {})
      : session_(script, options), config_(std::move(windowConfig)) {
    con::TextMode();
    con::Window(1, 1, 80, 24);
    FkeyInstall(fkeys_);
    crt_.CrtInit();
    windows_.Configure(config_);
    context_.settings = settings;
    context_.window = [this](int number) -> Mwindow& { return windows_[number]; };
    context_.crt = &crt_;
    context_.reader = &reader_;
    context_.currentLine = line_.data();
    context_.currentLineNumber = &lineNumber_;
    context_.currentLineLength = &lineLength_;
    context_.courseNumber = "01";
    context_.scores = &scores_;
    context_.labels = std::string(45, ' ') + pf::Sjis("ﾋﾝﾄ  ");
    CaiKeyLabels(context_.labels.c_str());  // F10 sends its lesson code from the start
    context_.error = [this](const std::string& message, bool withLine) {
      throw LessonStopped(message, withLine, lineNumber_, line_.data());
    };
    context_.titleLine = [] { con::ClearWindow(); };
    context_.setPalette = [] { cai::CaiSetPalette(); };
  }

  cai::LessonContext& Context() { return context_; }
  cai::CourseScores& Scores() { return scores_; }
  testing_support::HeadlessSession& Screen() { return session_; }
  pf::Machine& CurrentMachine() { return session_.CurrentMachine(); }

  // Row (1-based) without its trailing spaces, as UTF-8.
  std::string Row(int row) const {
    std::string text = session_.Row(row);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }
  // Index (1-based) of the first row that contains the text, 0 when none does.
  int FindRow(const std::string& utf8) const {
    for (int row = 1; row <= 25; ++row)
      if (session_.Row(row).find(utf8) != std::string::npos) return row;
    return 0;
  }

 private:
  testing_support::HeadlessSession session_;
  cai::CaiConfig config_;
  FkeyDefs fkeys_;
  Crt crt_;
  cai::MenuWindowSet windows_;
  cai::Fread reader_;
  std::array<char, cai::Fread::kMaxLineBytes + 1> line_{};
  int lineNumber_ = 0, lineLength_ = 0;
  cai::CourseScores scores_;
  cai::LessonContext context_;
};

}  // namespace lesson_test
