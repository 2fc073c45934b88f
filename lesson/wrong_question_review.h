// WrongQuestionReview: before a recorded lesson whose latest record has wrong answers, the list
// of the questions missed last time (window 13): one line per question, its number and its text
// lines joined (69 bytes at most). Return on a line opens the whole question in window 14: the
// header "【問　題】", the text, "【ヒント】" and the hints, "【回　答】" and the answers, up to the
// question's "#" line, scrolling when it has more than 20 lines. ESC ends the review with the
// problem file back at its beginning.
#pragma once
#include <string>
#include <vector>

#include "lesson/lesson_context.h"
#include "lesson/problem_file.h"

namespace cai {

// The list line of question q (1-based), Shift-JIS.
std::string MissedQuestionLine(ProblemFile& file, int q);
// The lines of the question window for question q (Shift-JIS), the header first.
std::vector<std::string> QuestionViewLines(ProblemFile& file, int q);

// Runs the review over the 0-based question numbers of the wrong list (at least one).
void ReviewWrongQuestions(
    ProblemFile& file, const std::vector<int>& wrongList, LessonContext& context);

}  // namespace cai
