#include "tools/pavoweb/server_config.h"

#include <limits.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include <toml++/toml.h>

#include "tools/pavoweb/class_list.h"

namespace pavoweb {
namespace {

constexpr size_t kMaxClassNameLength = 64;

// A problem at the line of a node (or of a key).
struct Problem {
  int line;
  std::string message;
};

int LineOf(const toml::source_region& where) { return static_cast<int>(where.begin.line); }

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

std::string FromBase(const std::string& baseDir, const std::string& path) {
  return path.empty() || path.front() == '/' ? path : baseDir + "/" + path;
}

// The value of a key as text: a string, or an integer where numbers are wanted.
std::string TextOf(const toml::key& key, const toml::node& value, bool number) {
  if (number) {
    if (auto n = value.value_exact<int64_t>()) return std::to_string(*n);
    throw Problem{LineOf(key.source()), std::string(key.str()) + " wants a number"};
  }
  if (auto text = value.value_exact<std::string>()) return *text;
  throw Problem{LineOf(key.source()), std::string(key.str()) + " wants a text in quotes"};
}

// The server's settings are those of the command line's options of the same names, and are
// checked by the same code.
void TakeServerSetting(
    const toml::key& key, const toml::node& value, const std::string& baseDir, Options& options) {
  const std::string name(key.str());
  std::vector<std::string> values;
  if (name == "hosts") {
    const toml::array* hosts = value.as_array();
    if (!hosts)
      throw Problem{
          LineOf(key.source()), "hosts wants a list of names, e.g. [\"drill.school.example\"]"};
    for (const toml::node& host : *hosts) {
      auto text = host.value_exact<std::string>();
      if (!text) throw Problem{LineOf(key.source()), "hosts wants a list of names in quotes"};
      values.push_back(*text);
    }
  } else {
    std::string text = TextOf(key, value, name == "max-sessions");
    values.push_back(name == "tls-cert" || name == "tls-key" ? FromBase(baseDir, text) : text);
  }
  const std::string option = name == "hosts" ? "--host" : "--" + name;
  std::string error;
  for (const std::string& v : values)
    if (!TakeOptionValue(option, v, options, error)) throw Problem{LineOf(key.source()), error};
}

bool IsServerSetting(std::string_view name) {
  for (const char* known :
      {"listen", "hosts", "token", "max-sessions", "tls-cert", "tls-key", "trusted-proxy"})
    if (name == known) return true;
  return false;
}

bool IsClassName(std::string_view name) {
  return !name.empty() && name.size() <= kMaxClassNameLength &&
         std::all_of(name.begin(), name.end(),
             [](unsigned char c) { return std::isalnum(c) || c == '-' || c == '_'; });
}

std::string CheckedBasePath(const toml::key& key, const std::string& path) {
  const bool framed = path.size() >= 3 && path.front() == '/' && path.back() == '/';
  if (path == "/" || (framed && IsClassName(std::string_view(path).substr(1, path.size() - 2))))
    return path;
  throw Problem{LineOf(key.source()),
      "path wants the form \"/NAME/\" (NAME of letters, digits, '-' and '_'), not " + Quoted(path)};
}

std::string CheckedFolder(const toml::key& key, const std::string& path) {
  std::string resolved = ResolvedFolder(path);
  if (resolved.empty())
    throw Problem{LineOf(key.source()), "the course folder " + path + " is missing or no folder"};
  return resolved;
}

std::string DrillConfigNumber(const toml::key& key, const toml::node& value) {
  if (auto n = value.value_exact<int64_t>(); n && *n >= 0 && *n <= 9) return std::to_string(*n);
  if (auto text = value.value_exact<std::string>();
      text && text->size() == 1 && std::isalnum(static_cast<unsigned char>(text->front())))
    return *text;
  throw Problem{
      LineOf(key.source()), "drill-config wants one digit or letter (the N of PAVOCAIN.CFG)"};
}

// One [[class]] table.
ClassPlace ReadClass(const toml::table& table, const std::string& baseDir) {
  ClassPlace place;
  bool hasPath = false;
  for (auto&& [key, value] : table) {
    const std::string_view name = key.str();
    if (name == "path") {
      place.basePath = CheckedBasePath(key, TextOf(key, value, false));
      hasPath = true;
    } else if (name == "courses") {
      place.courseDir = CheckedFolder(key, FromBase(baseDir, TextOf(key, value, false)));
    } else if (name == "accounts") {
      place.accountsFile = FromBase(baseDir, TextOf(key, value, false));
      struct stat st {};
      if (stat(place.accountsFile.c_str(), &st) != 0)
        throw Problem{LineOf(key.source()), "the class list " + place.accountsFile + " is missing"};
    } else if (name == "teacher-password") {
      place.teacherPasswordFile = FromBase(baseDir, TextOf(key, value, false));
    } else if (name == "drill-config") {
      place.configNumber = DrillConfigNumber(key, value);
    } else {
      throw Problem{LineOf(key.source()),
          "unknown key " + Quoted(name) +
              " in a class (path, courses, accounts, teacher-password, drill-config)"};
    }
  }
  if (!hasPath || place.courseDir.empty())
    throw Problem{LineOf(table.source()), "a class wants its path and its courses"};
  return place;
}

// Two classes never share a path or a folder; "/" is for a lone class.
void CheckApart(const std::vector<ClassPlace>& classes, const std::vector<int>& lines) {
  for (size_t i = 0; i < classes.size(); ++i) {
    if (classes[i].basePath == "/" && classes.size() > 1)
      throw Problem{
          lines[i], "the path \"/\" is for a lone class: give each class a path \"/NAME/\""};
    for (size_t k = 0; k < i; ++k) {
      if (classes[k].basePath == classes[i].basePath)
        throw Problem{lines[i], "the path " + Quoted(classes[i].basePath) +
                                    " is the class's of line " + std::to_string(lines[k]) + " too"};
      if (classes[k].courseDir == classes[i].courseDir)
        throw Problem{lines[i], "the course folder " + classes[i].courseDir +
                                    " is the class's of line " + std::to_string(lines[k]) + " too"};
    }
  }
}

void ReadClasses(const toml::key& key, const toml::node& value, const std::string& baseDir,
    SchoolConfig& config, std::vector<int>& lines) {
  const toml::array* tables = value.as_array();
  if (!tables || !tables->is_array_of_tables())
    throw Problem{LineOf(key.source()), "class wants tables written [[class]], one for each class"};
  for (const toml::node& table : *tables) {
    config.classes.push_back(ReadClass(*table.as_table(), baseDir));
    lines.push_back(LineOf(table.source()));
  }
}

void ReadDocument(const toml::table& document, const std::string& baseDir, SchoolConfig& config) {
  std::vector<int> classLines;
  const toml::key* tlsKey = nullptr;
  for (auto&& [key, value] : document) {
    if (key.str() == "class")
      ReadClasses(key, value, baseDir, config, classLines);
    else if (IsServerSetting(key.str()))
      TakeServerSetting(key, value, baseDir, config.options);
    else
      throw Problem{LineOf(key.source()), "unknown key " + Quoted(key.str())};
    if (key.str() == "tls-cert" || key.str() == "tls-key") tlsKey = &key;
  }
  if (config.options.tlsCert.empty() != config.options.tlsKey.empty())
    throw Problem{LineOf(tlsKey->source()), "tls-cert and tls-key go together"};
  if (config.classes.empty())
    throw Problem{0, "no class: give each one a [[class]] table with its path and courses"};
  CheckApart(config.classes, classLines);
}

}  // namespace

std::string TeacherPasswordPath(const ClassPlace& place) {
  return place.teacherPasswordFile.empty() ? place.courseDir + "/" + kTeacherPasswordFile
                                           : place.teacherPasswordFile;
}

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
  accounts.teacherPasswordPath = TeacherPasswordPath(place);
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

bool ReadSchoolConfig(const std::string& text, const std::string& baseDir, SchoolConfig& config,
    ConfigProblem& problem) {
  config = SchoolConfig{};
  try {
    ReadDocument(toml::parse(text), baseDir, config);
    return true;
  } catch (const toml::parse_error& e) {
    problem = {LineOf(e.source()), std::string(e.description())};
  } catch (const Problem& p) {
    problem = {p.line, p.message};
  }
  return false;
}

bool LoadSchoolConfig(const std::string& path, SchoolConfig& config, std::string& error) {
  std::string text;
  if (!ReadFileContents(path, text)) {
    error = path + ": the configuration file cannot be read";
    return false;
  }
  const size_t slash = path.rfind('/');
  const std::string baseDir = slash == std::string::npos ? "."
                              : slash == 0               ? "/"
                                                         : path.substr(0, slash);
  ConfigProblem problem;
  if (ReadSchoolConfig(text, baseDir, config, problem)) return true;
  error =
      path + (problem.line > 0 ? ":" + std::to_string(problem.line) : "") + ": " + problem.message;
  return false;
}

}  // namespace pavoweb
