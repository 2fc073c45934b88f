#include "tools/pavoreport/item_analysis.h"

#include <algorithm>
#include <string>

namespace report {
namespace {

struct Taker {
  int percent;
  const std::string* results;
  double upperWeight = 0;  // the share of the student counted in the upper third
  double lowerWeight = 0;  // and in the lower one
};

// The part of the tie group at ranks [from, to) that lies within ranks [begin, end).
double ShareOfGroupWithin(size_t from, size_t to, size_t begin, size_t end) {
  size_t inside =
      std::min(to, end) > std::max(from, begin) ? std::min(to, end) - std::max(from, begin) : 0;
  return static_cast<double>(inside) / static_cast<double>(to - from);
}

// Ranks the takers (highest percentage first) and gives each its weights in the thirds of
// `third` places: a group of equal percentages shares the places of a third that it overlaps.
void WeighThirds(std::vector<Taker>& takers, size_t third) {
  std::sort(takers.begin(), takers.end(),
      [](const Taker& a, const Taker& b) { return a.percent > b.percent; });
  const size_t n = takers.size();
  for (size_t from = 0, to; from < n; from = to) {
    for (to = from + 1; to < n && takers[to].percent == takers[from].percent;) ++to;
    double upper = ShareOfGroupWithin(from, to, 0, third);
    double lower = ShareOfGroupWithin(from, to, n - third, n);
    for (size_t i = from; i < to; ++i) {
      takers[i].upperWeight = upper;
      takers[i].lowerWeight = lower;
    }
  }
}

struct Tally {
  double asked = 0, correct = 0;
  void Add(char result, double weight) {
    if (result == 'o' || result == 'x') asked += weight;
    if (result == 'o') correct += weight;
  }
  std::optional<double> Share() const {
    if (asked == 0) return std::nullopt;
    return correct / asked;
  }
};

template <typename Weight>
Tally TallyOf(const std::vector<Taker>& takers, size_t question, Weight weight) {
  Tally tally;
  for (const Taker& t : takers) tally.Add((*t.results)[question], weight(t));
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
      takers.push_back({c->Latest().percent, &c->latestResults});
  const size_t third = takers.size() / 3;
  WeighThirds(takers, third);

  CourseAnalysis analysis;
  analysis.students = static_cast<int>(takers.size());
  analysis.thirdSize = static_cast<int>(third);
  size_t questions = QuestionCount(report.courses[static_cast<size_t>(course)], takers);
  for (size_t q = 0; q < questions; ++q) {
    Tally all = TallyOf(takers, q, [](const Taker&) { return 1.0; });
    ItemFigures item;
    item.question = static_cast<int>(q + 1);
    item.asked = static_cast<int>(all.asked);
    item.correct = static_cast<int>(all.correct);
    item.facility = all.Share();
    auto upper = TallyOf(takers, q, [](const Taker& t) { return t.upperWeight; }).Share();
    auto lower = TallyOf(takers, q, [](const Taker& t) { return t.lowerWeight; }).Share();
    if (third > 0 && upper && lower) item.discrimination = *upper - *lower;
    analysis.items.push_back(item);
  }

  std::vector<const ItemFigures*> missed;
  for (const ItemFigures& item : analysis.items)
    if (item.Missed() > 0) missed.push_back(&item);
  std::stable_sort(missed.begin(), missed.end(), [](const ItemFigures* a, const ItemFigures* b) {
    if (a->Missed() != b->Missed()) return a->Missed() > b->Missed();
    return *a->facility < *b->facility;
  });
  for (size_t i = 0; i < missed.size() && i < kMostMissedShown; ++i)
    analysis.mostMissed.push_back(missed[i]->question);
  return analysis;
}

}  // namespace report
