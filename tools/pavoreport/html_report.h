// The class report as self-contained HTML pages in Japanese: styles and SVG charts inline, no
// script, no fetch; they print on A4 (the header and the class table on a landscape first page,
// the rest portrait). One page holds the whole report; a large one is a folder instead: an index
// page (header with each class's figures and a link to its page, the item analysis) and a page
// per class (its header, its class table, its students). Sections:
//
//   header       classes (menu title, directory, pass mark, records, records marked deleted that
//                were left out), the range of the records, the filter, the time the report was
//                made; in the index, per class its students, passes and average and its page
//   class table  (#class-table) a row per student, a column per course (headed by its number and
//                the start of its title): the latest percentage with the main menu's mark and
//                the number of kept attempts, green for passed, red for failed; per student the
//                courses passed of those tried and the average; per course the students passed
//                of those who tried and the average. Classes with the same courses share a
//                table; classes whose courses differ get one table each
//   students     (#students) per student and course: the kept attempts as a chart, the time of
//                each attempt, the questions missed in the latest one
//   courses      (#courses) per course the item analysis (item_analysis.h): the ten most missed
//                questions, then every question with students asked, facility, discrimination
//                and its text
//
// Figures stand in the text and in data- attributes (data-percent, data-attempts, data-facility
// ...), so that a program reading the page finds them without parsing the text.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "tools/pavoreport/class_report.h"

namespace report {

// The names of the courses, classes and students, converted and escaped once for all pages (the
// conversion is not made for several threads at once).
struct PageLabels {
  std::vector<std::string> courses, shortCourses, classes, students;
  explicit PageLabels(const ClassReport& report);
};

class HtmlReport {
 public:
  // generatedAt: the time the report is made, as it is to be shown ("2026-05-07 10:30").
  HtmlReport(const ClassReport& report, std::string generatedAt);

  // The whole report as one page; without the students' sections when withStudents is false.
  void WritePage(std::FILE* out, bool withStudents = true) const;
  // The index page of a folder; classPages[k] is the file name of class k's page beside it.
  void WriteIndex(std::FILE* out, const std::vector<std::string>& classPages) const;
  // Class k's page of a folder, linking back to indexPage.
  void WriteClassPage(std::FILE* out, size_t k, const std::string& indexPage) const;

 private:
  const ClassReport& report_;
  std::string generatedAt_;
  PageLabels labels_;
};

}  // namespace report
