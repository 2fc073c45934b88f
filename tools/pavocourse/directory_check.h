// pavocourse check: a whole course directory checked without changing anything, in the order
// and with the rules of the drill program's start-up and of every lesson: the configuration
// (from the current directory, as the drill program reads it, or a given file), the title file,
// the grade table and its index when grades are recorded, the course data, every course's
// problem file and index question by question, and the lecture file page by page, with the
// pictures and melodies they name. Start-up runs the drill program's own readers, which refuse
// a faulty line and, here, read on, so that every problem is found and not only the first.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "tools/pavocourse/course_check.h"
#include "tools/pavocourse/source_text.h"

namespace course_tool {

struct DirectoryCheckOptions {
  std::vector<std::string> drillArguments;  // "-cN" and DIR, as the drill program takes them
  std::optional<std::string> configFile;    // instead of the drill program's configuration
  std::optional<std::string> pictures;      // the directory the drill program will start in
};

struct FileIssue {
  std::string file;  // as found on disk, or as the drill program names it
  Issue issue;
};

// The settings of a configuration file that change what a course does, read by the drill
// program's own reader; its faulty lines are added to issues.
CourseSettings SettingsFromConfiguration(const std::string& path, std::vector<Issue>& issues);

// Every problem in the order the drill program meets them. A warning is something the drill
// program does not stop on but which is almost surely a mistake (a course shown as not
// prepared, a lesson that does not start, ...).
std::vector<FileIssue> CheckCourseDirectory(const DirectoryCheckOptions& options);

}  // namespace course_tool
