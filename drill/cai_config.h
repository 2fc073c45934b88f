// CaiConfig: the settings of the configuration file, with their defaults. The screen mode is
// not here: it is the colour flag of ProgramState, which the F1 menu changes too.
#pragma once
#include <optional>
#include <string>

namespace cai {

inline constexpr size_t kProgramTitleBytes = 27;
inline constexpr int kFrameReverse = 1;
inline constexpr int kFrameRuled = 2;

struct CaiConfig {
  bool answerUnderline = true;
  // Shift-JIS; a configured title is cut or padded to 27 bytes, the default is kept as it is.
  std::string programTitle;
  int choices = 5;    // 1..5
  int passMark = 80;  // 1..100
  bool passMarkGiven = false;
  int frameStyle = kFrameReverse;
  int questionColour = 2;     // 2 green or 15 white
  int correctMessageRow = 0;  // 2..20, 0 = not given
  int wrongMessageRow = 0;    // 2..20, 0 = not given
  int maxMisses = 2;          // 1..999
  bool answerSound = true;
  bool music = true;
  bool recordGrades = true;
  bool titlesGiven = false;
  // Line 2 of the correct-answer and wrong-answer message windows, when configured (40 bytes).
  std::optional<std::string> correctMessage;
  std::optional<std::string> wrongMessage;

  CaiConfig();
};

}  // namespace cai
