// The numbers of the drill program's sixteen menu windows: the window set holds them, and the
// lessons, grade screens and roster use them through the lesson context.
#pragma once

namespace cai {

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

}  // namespace cai
