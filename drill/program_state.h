// ProgramState: the drill program's global state, filled by start-up and read by everything
// else: the problem directory, the configuration file name, the settings, the colour flag, the
// course table, the running course, the grade database and the student, the last line read
// from any text file, the line reader, the sixteen windows and what start-up changed in the
// system (to be restored at the end).
#pragma once
#include <array>
#include <string>

#include "drill/cai_config.h"
#include "drill/course_table.h"
#include "drill/menu_window_set.h"
#include "lesson/student_roster.h"
#include "textfile/fread.h"
#include "uilib/crt.h"
#include "uilib/function_keys.h"
#include "uilib/screen_primitives.h"

struct DbArea;

namespace cai {

struct ProgramState {
  std::string problemDirectory;  // as given on the command line
  bool problemDirectoryGiven = false;
  std::string configFileName = "PAVOCAI1.CFG";  // its 8th character is the configuration digit

  CaiConfig config;
  int colourFlag = 1;  // 1 colour display, 0 monochrome
  CourseTable courses;
  int descriptionLines = 0;

  // The running course.
  std::string currentCourseNumber;  // "%02d" of its menu line
  int currentCourseType = 0;
  bool currentCourseRecords = false;

  // The grade database: open from start-up to shut-down when grades are recorded, and the
  // student chosen in the roster (30 bytes, padded with spaces).
  DbArea* grades = nullptr;
  std::string studentName;
  // Set by the web server's environment (CaiReadStudentEnvironment): the student is fixed, and
  // deleting in the roster may be forbidden.
  RosterLimits roster;

  // The last line read from any text file, its number and length (kept by the line reader).
  std::array<char, Fread::kMaxLineBytes + 1> currentLine{};
  int currentLineNumber = 0;
  int currentLineLength = 0;
  // The plain text file being read, for the error report's hint about UTF-8 files; empty while
  // no plain text file is open.
  std::string currentTextFile;

  Fread reader;
  MenuWindowSet windows;

  // What start-up changed in the system, and which of those changes are in force.
  BreakVectors breakVectors;
  FkeyDefs fkeyDefs;
  Crt crt;
  bool graphicsOpen = false;
  bool breakHooked = false;
  bool fkeysInstalled = false;
  bool crtReady = false;
};

ProgramState& State();

// Whether grades are recorded in this run.
bool CaiRecordsGrades();

// The path of a data file: in the problem directory when one was given, else the name itself.
std::string CaiDataPath(const std::string& name);

// Reads the next line of a file through the program's line reader into the current line.
// Returns 0, or -1 at the end of the file.
int CaiReadLine(std::FILE* file, bool descramble);

}  // namespace cai
