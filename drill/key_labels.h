// The function-key label sets of the drill program's screens: ten labels of five bytes each,
// F1's first, for CaiKeyLabels (which also gives F1-F10 their one-byte codes).
#pragma once
#include <string>

namespace cai {

// Main menu: F1 "画 面", F9 "ｺｰｽ説", F10 "説 明" (and F8 "成 績" when grades are recorded).
// The set without F8 is also the one put back after the screen-mode menu.
std::string CaiMainMenuLabels(bool recordsGrades);
// All ten blank: after a main menu choice and during the screen-mode menu.
std::string CaiBlankLabels();
// Lesson: F10 "ﾋﾝﾄ" (the lesson itself adds the running score when grades are recorded).
std::string CaiLessonLabels();
// Lecture viewer: the ten labels read as one sentence.
std::string CaiLectureLabels();

// Sets the labels of one of the sets above.
void CaiSetLabels(const std::string& labels);

}  // namespace cai
