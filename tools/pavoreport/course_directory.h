// What the class report needs of one course directory, read with the drill program's own
// readers exactly as its start-up reads them: the configuration (from the current directory, or
// the file given), the title file, the course data file (its first line is the directory's menu
// title, the class's label) and every course's problem file for the question texts.
#pragma once
#include <string>
#include <vector>

namespace report {

struct CourseInfo {
  int number = 0;         // the course's menu line, 1..20: its "id" in the grade records
  std::string title;      // Shift-JIS, without the padding
  int type = 0;           // QuestionType as read
  std::string baseName;   // of its problem file and index, as the title file names it
  bool recorded = false;  // "記録する"
  // The question texts (Shift-JIS, markup and picture or music commands left out), question n
  // at n - 1. Empty for a lecture and when the problem file could not be read.
  std::vector<std::string> questions;
  // Why the questions are missing or incomplete (UTF-8); empty when the file was read whole.
  std::string problemNote;
};

struct CourseDirectory {
  std::string path;                 // as given on the command line
  std::string menuTitle;            // Shift-JIS, line 1 of pavo.dat without trailing spaces
  int passMark = 80;                // the configured pass mark, else the drill program's first one
  std::vector<CourseInfo> courses;  // in menu order

  // The course of menu line n; nullptr when the title file has no such line.
  const CourseInfo* Course(int number) const;
};

// Reads the directory. configFile: the configuration file's name or path, as the drill
// program's option -cN or the report's --config gives it. A file the drill program would refuse
// throws ReportError with the drill program's message, the file and the line; a problem file
// that cannot be read only leaves a note on its course.
CourseDirectory ReadCourseDirectory(const std::string& dir, const std::string& configFile);

}  // namespace report
