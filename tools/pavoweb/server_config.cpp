#include "tools/pavoweb/server_config.h"

#include <limits.h>
#include <sys/stat.h>

#include <cstdlib>

namespace pavoweb {

ClassConfig ClassConfigFor(const ClassPlace& place, const std::string& drillProgram) {
  ClassConfig c;
  ChildSpec& program = c.session.program;
  program.program = drillProgram;
  // The drill program reads its configuration from its working directory, the courses from the
  // directory it is given: both are the course directory.
  program.workingDir = place.courseDir;
  if (!place.configNumber.empty()) program.args.push_back("-c" + place.configNumber);
  program.args.push_back(place.courseDir);
  // No web session deletes in the roster; a student is fixed only for a signed-in browser.
  program.environment =
      EnvironmentWith({"PAVO_DISPLAY=stream", "PAVO_ROSTER_DELETE=no", "PAVO_STUDENT="});
  ClassSettings& accounts = c.accounts;
  accounts.courseDir = place.courseDir;
  accounts.basePath = place.basePath;
  accounts.classListPath =
      place.accountsFile.empty() ? place.courseDir + "/" + kClassListFile : place.accountsFile;
  accounts.teacherPasswordPath = place.teacherPasswordFile.empty()
                                     ? place.courseDir + "/" + kTeacherPasswordFile
                                     : place.teacherPasswordFile;
  if (!place.configNumber.empty()) accounts.configFile = "PAVOCAI" + place.configNumber + ".CFG";
  return c;
}

std::string ResolvedFolder(const std::string& path) {
  char resolved[PATH_MAX];
  struct stat st {};
  if (!realpath(path.c_str(), resolved) || stat(resolved, &st) != 0 || !S_ISDIR(st.st_mode))
    return "";
  return resolved;
}

}  // namespace pavoweb
