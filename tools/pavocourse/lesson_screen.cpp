#include "tools/pavocourse/lesson_screen.h"

#include <stdexcept>

#include "lesson/question_text.h"
#include "platform/console.h"
#include "platform/frontend/headless.h"
#include "platform/graphics.h"
#include "platform/machine.h"
#include "platform/platform.h"

namespace course_tool {

LessonScreen::LessonScreen() {
  if (!pf::Started()) {
    pf::HeadlessOptions options;
    // Checking never waits for a key; if something did, it must not end the tool.
    options.onScriptEnd = [] { throw std::runtime_error("a course check waited for a key"); };
    pf::StartWith(pf::MakeHeadless(pf::StringLines(""), options));
    startedHere_ = true;
  }
  con::TextMode();
  con::Window(1, 1, pf::kTextCols, cai::kLastQuestionTextRow);
}

LessonScreen::~LessonScreen() {
  if (startedHere_) pf::Stop();
}

void LessonScreen::Clear() {
  con::ClearWindow();
  gfx::ClearDevice();
}

}  // namespace course_tool
