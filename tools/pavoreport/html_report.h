// The class report as one self-contained HTML page in Japanese: styles and SVG charts inline,
// no script, no fetch; it prints on A4. Sections:
//
//   header       classes (menu title, directory, pass mark, records), the range of the records,
//                the filter, the time the report was made
//   class table  (#class-table) a row per student, a column per course: the latest percentage
//                with the main menu's mark and the number of kept attempts, green for passed,
//                red for failed; per student the courses passed of those tried and the average;
//                per course the students passed of those who tried and the average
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

#include "tools/pavoreport/class_report.h"

namespace report {

// generatedAt: the time the report is made, as it is to be shown ("2026-05-07 10:30").
void WriteHtmlReport(const ClassReport& report, const std::string& generatedAt, std::FILE* out);

}  // namespace report
