// The classes a server serves, each a course folder at a path of its own with its own class
// list and teacher's password.
#pragma once
#include <string>
#include <vector>

#include "tools/pavoweb/options.h"
#include "tools/pavoweb/server.h"

namespace pavoweb {

// One class as the command line gives it.
struct ClassPlace {
  std::string basePath = "/";       // "/" or "/NAME/"
  std::string courseDir;            // absolute, without symbolic links
  std::string accountsFile;         // empty: STUDENTS.CSV in the course folder
  std::string teacherPasswordFile;  // empty: TEACHER.PWD in the course folder
  std::string configNumber;         // N of PAVOCAIN.CFG; empty: the drill program's own default
};

// What the server keeps of a class: its drill programs (the drill program at drillProgram, run in
// the course folder) and where its class list and teacher's password are.
ClassConfig ClassConfigFor(const ClassPlace& place, const std::string& drillProgram);

// The absolute form of a folder's name without symbolic links; empty when it is no folder.
std::string ResolvedFolder(const std::string& path);

}  // namespace pavoweb
