// Running the built pavocourse program from the tool tests: files written and read back as
// bytes, the tool run in a working directory of the test's own with its output captured.
#pragma once
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace pavocourse_test {

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A path quoted for the shell.
inline std::string Quoted(const std::string& path) { return "'" + path + "'"; }

struct ToolRun {
  int status = -1;
  std::string out, err;
};

// Runs "pavocourse ARGUMENTS" in directory dir (its working directory); out and err are kept in
// dir/.out and dir/.err meanwhile.
inline ToolRun RunPavocourse(const std::string& dir, const std::string& arguments) {
  const std::string command = "cd " + Quoted(dir) + " && " + Quoted(PAVO_TOOL_PAVOCOURSE) + " " +
                              arguments + " >.out 2>.err";
  const int status = std::system(command.c_str());
  ToolRun run;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = ReadBytes(dir + "/.out");
  run.err = ReadBytes(dir + "/.err");
  std::remove((dir + "/.out").c_str());
  std::remove((dir + "/.err").c_str());
  return run;
}

}  // namespace pavocourse_test
