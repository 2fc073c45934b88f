/*
 * Ranks the students who tried a course by their latest percentage and counts, question by
 * question, how many were asked and how many were right. AnalyseCourse gathers and sorts the
 * takers once; each question is then tallied over index ranges of that one list, the whole of it
 * for facility and its two ends for discrimination. The sort must therefore come before the
 * tallies of the thirds. A last pass orders the missed questions.
 */
#include "tools/pavoreport/item_analysis.h"

#include <algorithm>
#include <string>

namespace report {
namespace {

struct Taker {
  int percent;
  const Student* student;
  const std::string* results;
};

// Highest percentage first; equal ones in class, then name order.
bool RankOrder(const Taker& a, const Taker& b) {
  if (a.percent != b.percent) return a.percent > b.percent;
  if (a.student->classIndex != b.student->classIndex)
    return a.student->classIndex < b.student->classIndex;
  return a.student->name < b.student->name;
}

struct Tally {
  int asked = 0, correct = 0;
  void Add(char result) {
    asked += result == 'o' || result == 'x';
    correct += result == 'o';
  }
  // No value rather than 0 when nobody was asked, so an unasked question is not taken for one that
  // everybody missed.
  std::optional<double> Share() const {
    if (asked == 0) return std::nullopt;
    return static_cast<double>(correct) / asked;
  }
};

Tally TallyOf(const std::vector<Taker>& takers, size_t from, size_t to, size_t question) {
  Tally tally;
  for (size_t i = from; i < to; ++i) tally.Add((*takers[i].results)[question]);
  return tally;
}

// The number of questions: those of the problem file, or more when results reach further.
size_t QuestionCount(const ReportCourse& course, const std::vector<Taker>& takers) {
  size_t count = course.questions.size();
  for (const Taker& t : takers) {
    // Spaces after the last mark do not count: "xo o  " ends at index 3 and gives 4 questions.
    size_t last = t.results->find_last_of("ox");
    if (last != std::string::npos) count = std::max(count, last + 1);
  }
  return count;
}

}  // namespace

CourseAnalysis AnalyseCourse(const ClassReport& report, int course) {
  std::vector<Taker> takers;
  for (const Student& student : report.students)
    if (const StudentCourse* c = student.Course(course))
      takers.push_back({c->Latest().percent, &student, &c->latestResults});
  std::sort(takers.begin(), takers.end(), RankOrder);

  CourseAnalysis analysis;
  analysis.students = static_cast<int>(takers.size());
  // Integer division: 7 takers give thirds of 2, so indexes 0-1 are the upper, 5-6 the lower, and
  // 2-4 count in neither.
  const size_t third = takers.size() / 3;
  analysis.thirdSize = static_cast<int>(third);
  size_t questions = QuestionCount(report.courses[static_cast<size_t>(course)], takers);
  for (size_t q = 0; q < questions; ++q) {
    Tally all = TallyOf(takers, 0, takers.size(), q);
    ItemFigures item;
    item.question = static_cast<int>(q + 1);
    item.asked = all.asked;
    item.correct = all.correct;
    item.facility = all.Share();
    auto upper = TallyOf(takers, 0, third, q).Share();
    auto lower = TallyOf(takers, takers.size() - third, takers.size(), q).Share();
    if (third > 0 && upper && lower) item.discrimination = *upper - *lower;
    analysis.items.push_back(item);
  }

  std::vector<const ItemFigures*> missed;
  for (const ItemFigures& item : analysis.items)
    if (item.Missed() > 0) missed.push_back(&item);
  std::stable_sort(missed.begin(), missed.end(), [](const ItemFigures* a, const ItemFigures* b) {
    if (a->Missed() != b->Missed()) return a->Missed() > b->Missed();
    // Missed() > 0 means someone was asked, so facility has a value here. On equal misses, 3 of 4
    // (0.25) comes before 3 of 10 (0.7).
    return *a->facility < *b->facility;
  });
  for (size_t i = 0; i < missed.size() && i < kMostMissedShown; ++i)
    analysis.mostMissed.push_back(missed[i]->question);
  return analysis;
}

}  // namespace report
