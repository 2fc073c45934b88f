// pavoweb: the drill program in web browsers. See server.h and the README.
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/program_info.h"
#include "tools/pavoweb/class_list.h"
#include "tools/pavoweb/favicon.h"
#include "tools/pavoweb/font_table.h"
#include "tools/pavoweb/secret.h"
#include "tools/pavoweb/server.h"
#include "tools/pavoweb/server_config.h"
#include "tools/pavoweb/teacher_password.h"

namespace {

std::string DirectoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

std::string OwnDirectory() {
  char buffer[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  return n > 0 ? DirectoryOf(std::string(buffer, static_cast<size_t>(n))) : ".";
}

bool IsExecutable(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// The drill program beside this one (an installation), else the one of the build tree.
std::string FindDrillProgram() {
  std::string beside = OwnDirectory() + "/pavocai";
  if (IsExecutable(beside)) return beside;
  return IsExecutable(PAVOWEB_BUILT_DRILL_PROGRAM) ? PAVOWEB_BUILT_DRILL_PROGRAM : "";
}

// The page files: installed below the prefix beside bin/, else in the source tree.
std::string FindPageDirectory() {
  std::string installed = OwnDirectory() + "/../" PAVOWEB_INSTALLED_PAGE_DIR;
  struct stat st {};
  if (stat((installed + "/index.html").c_str(), &st) == 0) return installed;
  return PAVOWEB_SOURCE_PAGE_DIR;
}

bool LoadPageFiles(std::map<std::string, std::string>& files) {
  std::string dir = FindPageDirectory();
  for (const char* name : {"index.html", "pavoweb.js", "pavoweb.css"}) {
    if (!pavoweb::ReadFileContents(dir + "/" + name, files[std::string("/") + name])) {
      std::fprintf(stderr, "pavoweb: the page file %s/%s is missing\n", dir.c_str(), name);
      return false;
    }
  }
  files["/font.bin"] = pavoweb::BuildFontTable();
  files["/favicon.ico"] = pavoweb::BuildFavicon();
  return true;
}

// The one class of the command line, at "/"; false when a class list that was asked for is
// missing.
bool CommandLineClass(
    const pavoweb::Options& options, const std::string& dir, pavoweb::ClassPlace& place) {
  place.courseDir = dir;
  place.accountsFile = options.accountsFile;
  place.configNumber = options.configNumber;
  struct stat st {};
  if (place.accountsFile.empty() || stat(place.accountsFile.c_str(), &st) == 0) return true;
  std::fprintf(stderr, "pavoweb: the class list %s is missing\n", place.accountsFile.c_str());
  return false;
}

// The classes of the configuration file (which gives the server's settings too), or the command
// line's one folder; the exit status when they are not usable, else 0.
int FindClasses(pavoweb::Options& options, std::vector<pavoweb::ClassPlace>& places) {
  if (!options.configFile.empty()) {
    pavoweb::SchoolConfig school;
    std::string error;
    if (!pavoweb::LoadSchoolConfig(options.configFile, school, error)) {
      std::fprintf(stderr, "pavoweb: %s\n", error.c_str());
      return 2;
    }
    options = school.options;
    places = school.classes;
    return 0;
  }
  const std::string resolved = pavoweb::ResolvedFolder(options.courseDir);
  if (resolved.empty()) {
    std::fprintf(stderr, "pavoweb: %s is no directory\n", options.courseDir.c_str());
    return 1;
  }
  places.emplace_back();
  return CommandLineClass(options, resolved, places.back()) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  pf::AnswerInfoOption(argc, argv, {"pavoweb", pavoweb::kUsage});
  if (argc >= 2 && std::string(argv[1]) == "passwd")
    return pavoweb::RunPasswordCommand(std::vector<std::string>(argv + 2, argv + argc));
  pavoweb::ServerConfig config;
  bool help = false;
  std::string error;
  if (!pavoweb::ParseOptions(
          std::vector<std::string>(argv + 1, argv + argc), config.options, help, error)) {
    std::fprintf(stderr, "pavoweb: %s\n%s", error.c_str(), pavoweb::kUsage);
    return 2;
  }
  if (help) {
    std::fputs(pavoweb::kUsage, stdout);
    return 0;
  }
  std::vector<pavoweb::ClassPlace> places;
  if (int status = FindClasses(config.options, places)) return status;
  const std::string drillProgram = FindDrillProgram();
  if (drillProgram.empty()) {
    std::fprintf(stderr, "pavoweb: the drill program pavocai was not found beside pavoweb\n");
    return 1;
  }
  if (!LoadPageFiles(config.files)) return 1;
  for (const pavoweb::ClassPlace& place : places)
    config.classes.push_back(pavoweb::ClassConfigFor(place, drillProgram));
  if (!pavoweb::StartSecrets()) {
    std::fprintf(stderr, "pavoweb: the system gives no random numbers\n");
    return 1;
  }
  return pavoweb::RunServer(config);
}
