#include "lesson/student_roster.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "lesson/grade_record.h"
#include "lesson/grade_table.h"
#include "lesson/message_window.h"
#include "platform/sjis.h"
#include "uilib/crt.h"
#include "uilib/iwindow.h"
#include "uilib/mwindow.h"

namespace cai {
namespace {

constexpr int kRegisterLine = 1;
constexpr int kDeleteLine = 2;
constexpr int kCommandLines = 2;
constexpr int kVisibleLines = 15;
constexpr int kRosterWidth = 50;
constexpr int kMessageColour = 4;
constexpr int kNameColumn = 10, kNameRow = 10;

// The latest record of one student seen so far in the walk.
struct Latest {
  std::string name, date, time;
  std::string Line() const { return name + " " + date + " " + time; }
  // The date decides, and the start time only separates records of the same date. A full tie is
  // not older, so the record seen first stays.
  bool OlderThan(const GradeRecord& r) const {
    return r.Date() > date || (r.Date() == date && r.StartTime() > time);
  }
};

}  // namespace

// The records give the names padded alike whatever the table's program wrote, but records of
// one student padded in different ways need not lie together in index order: each student's
// latest record is gathered by name, and the names come out in their order.
std::vector<std::string> RosterStudentLines(DbArea* grades) {
  std::map<std::string, Latest> latest;
  GradeForEach(grades, [&](const GradeRecord& r) {
    auto [it, first] = latest.try_emplace(r.Name(), Latest{r.Name(), r.Date(), r.StartTime()});
    if (!first && it->second.OlderThan(r)) it->second = {r.Name(), r.Date(), r.StartTime()};
  });
  std::vector<std::string> lines;
  for (const auto& [name, student] : latest) lines.push_back(student.Line());
  return lines;
}

void StudentRoster::FillWindow(const std::vector<std::string>& students) {
  Mwindow& w = context_.window(kWinStudentList);
  const int lines = static_cast<int>(students.size()) + kCommandLines;
  w.AllocItems(kRosterWidth, lines);  // room for every student, however many there are
  w.SetItem(kRegisterLine, pf::Sjis("新しく登録する").c_str());
  w.SetItem(kDeleteLine, pf::Sjis("削除する").c_str());
  for (size_t k = 0; k < students.size(); ++k)
    w.SetItem(static_cast<int>(k) + kCommandLines + 1, students[k].c_str());
  w.SetSize(kRosterWidth, std::min(lines, kVisibleLines));
  w.SetCount(lines > kVisibleLines ? lines : 0);
  w.SetPos(0, 0);
  char guide[64];
  std::snprintf(guide, sizeof guide, pf::Sjis("%d 名登録されています").c_str(),
      static_cast<int>(students.size()));
  w.SetGuide(guide);
}

bool StudentRoster::EditName(const char* utf8Prompt, std::string& name) {
  Iwindow field;
  field.SetPos(kNameColumn, kNameRow);
  field.SetSize(static_cast<int>(kStudentNameBytes), 1);
  field.SetFrame(context_.settings.frameStyle);
  field.SetTitle(pf::Sjis(utf8Prompt).c_str());
  name.assign(kStudentNameBytes, ' ');
  for (;;) {
    context_.crt->CrtPushScrn();
    int result = field.Edit(name.data(), context_.colourFlag);
    context_.crt->CrtPopScrn();
    if (result == Iwindow::kEscaped) return false;
    if (result == Iwindow::kAccepted) return true;
  }
}

void StudentRoster::Message(const char* utf8Text) {
  ShowLinesCentred({" ", pf::Sjis(utf8Text), " "}, kMessageColour, context_.window(kWinMessageBox),
      *context_.crt, context_.colourFlag);
}

bool StudentRoster::Delete() {
  if (!limits_.deleting) {
    Message(" 削除は先生に頼んで下さい");
    return false;
  }
  std::string name;
  if (!EditName("削除する氏名を入力して下さい", name)) return false;
  if (GradeRemoveStudent(context_.grades, name) == 0) {
    Message(" 削除する人のデータがありませんでした");
    return false;
  }
  return true;
}

std::string StudentRoster::Choose() {
  if (!limits_.fixedName.empty()) return limits_.fixedName;
  std::vector<std::string> students = RosterStudentLines(context_.grades);
  FillWindow(students);
  for (;;) {
    int line = kRegisterLine;
    Mwindow& w = context_.window(kWinStudentList);
    if (w.Run(line, context_.colourFlag, Mwindow::kSelect) != Mwindow::kResultPicked) continue;
    if (line > kCommandLines)
      return students[static_cast<size_t>(line - kCommandLines - 1)].substr(0, kStudentNameBytes);
    if (line == kRegisterLine) {
      if (static_cast<int>(students.size()) >= kMaxStudents) {
        Message(" 誰か削除してから登録して下さい");
        continue;
      }
      std::string name;
      if (EditName("氏名を入力して下さい", name)) return name;
      continue;
    }
    if (Delete()) {
      students = RosterStudentLines(context_.grades);
      FillWindow(students);
    }
  }
}

}  // namespace cai
