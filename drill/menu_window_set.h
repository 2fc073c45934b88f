// MenuWindowSet: the sixteen menu windows of the drill program. They exist from before
// start-up; start-up gives each its line store, geometry, texts, fixed lines, frame colour and
// function-key flag, applies the configured correct and wrong messages to windows 5 and 6, and
// gives all of them the configured frame style.
#pragma once
#include <array>

#include "uilib/mwindow.h"

namespace cai {

struct CaiConfig;

// Window numbers (1-based, as the windows are referred to throughout the program).
enum WindowNumber : int {
  kWinScreenMode = 1,
  kWinMainMenu = 2,
  kWinMessageBox = 3,
  kWinHint = 4,
  kWinCorrect = 5,
  kWinWrong = 6,
  kWinAnswer = 7,
  kWinQuitConfirm = 8,
  kWinInstructions = 9,
  kWinCourseDescription = 10,
  kWinGradeHistory = 11,
  kWinStudentList = 12,
  kWinMissedList = 13,
  kWinQuestionView = 14,
  kWinDifficulty = 15,
  kWinModeMenu = 16,
};
inline constexpr int kWindowCount = 16;

class MenuWindowSet {
 public:
  Mwindow& operator[](int number) { return windows_[number - 1]; }
  const Mwindow& operator[](int number) const { return windows_[number - 1]; }

  // Start-up's configuration of all sixteen windows from the settings read so far.
  void Configure(const CaiConfig& config);

 private:
  std::array<Mwindow, kWindowCount> windows_;
};

}  // namespace cai
