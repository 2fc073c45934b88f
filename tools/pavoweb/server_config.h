// The server's configuration file: one server for a whole school, with any number of classes,
// each a course folder served at a path of its own with its own class list and teacher's
// password. TOML (read with toml++), e.g. /etc/pavo/pavoweb.conf:
//
//   listen = "0.0.0.0:8098"             # as --listen ADDR:PORT
//   hosts = ["drill.school.example"]    # as --host NAME, any number
//   token = "KEEP-THIS-SECRET"          # as --token
//   max-sessions = 40                   # as --max-sessions: for the whole server
//   tls-cert = "/etc/ssl/certs/drill.pem"      # as --tls-cert and --tls-key
//   tls-key = "/etc/ssl/private/drill.key"
//   trusted-proxy = "127.0.0.1"         # as --trusted-proxy
//
//   [[class]]                           # one table for each class
//   path = "/class-a/"                  # where it is served: "/NAME/" (letters, digits, - _)
//   courses = "/srv/pavo/class-a"       # its course folder (one class each)
//   accounts = "/srv/pavo/a.csv"        # its class list (default: STUDENTS.CSV in the folder)
//   teacher-password = "/srv/pavo/a.pwd"  # (default: TEACHER.PWD in the folder)
//   drill-config = 2                    # as -cN: its drill programs read PAVOCAI2.CFG
//
// Every key but those of a class is optional, with the command line's default. A lone class may
// have the path "/" (the command line's one folder). Relative file names are taken from the
// folder of the configuration file. Anything else (an unknown key, a value of the wrong kind, a
// folder that is missing, two classes on one path or one folder) is a problem named with its
// line, and the server does not start.
#pragma once
#include <string>
#include <vector>

#include "tools/pavoweb/options.h"
#include "tools/pavoweb/server.h"

namespace pavoweb {

// One class as the command line or the configuration file gives it.
struct ClassPlace {
  std::string basePath = "/";       // "/" or "/NAME/"
  std::string courseDir;            // absolute, without symbolic links
  std::string accountsFile;         // empty: STUDENTS.CSV in the course folder
  std::string teacherPasswordFile;  // empty: TEACHER.PWD in the course folder
  std::string configNumber;         // N of PAVOCAIN.CFG; empty: the drill program's own default
};

struct SchoolConfig {
  Options options;  // the server's settings (its courseDir and accountsFile unused)
  std::vector<ClassPlace> classes;
};

struct ConfigProblem {
  int line = 0;  // from 1; 0: the file as a whole
  std::string message;
};

// Reads the configuration from its text; relative file names are taken from baseDir. False with
// the problem when the file is not usable.
bool ReadSchoolConfig(const std::string& text, const std::string& baseDir, SchoolConfig& config,
    ConfigProblem& problem);

// Reads the configuration file; false with "FILE:LINE: message" in error.
bool LoadSchoolConfig(const std::string& path, SchoolConfig& config, std::string& error);

// What the server keeps of a class: its drill programs (the drill program at drillProgram, run in
// the course folder) and where its class list and teacher's password are.
ClassConfig ClassConfigFor(const ClassPlace& place, const std::string& drillProgram);

// Where the teacher's password of a class is.
std::string TeacherPasswordPath(const ClassPlace& place);

// The absolute form of a folder's name without symbolic links; empty when it is no folder.
std::string ResolvedFolder(const std::string& path);

}  // namespace pavoweb
