// The command line of dbftool: positional arguments and --options, some with a value.
#pragma once

#include <map>
#include <string>
#include <vector>

struct ToolArgs {
  std::vector<std::string> positional;
  std::map<std::string, std::vector<std::string>> values;  // --index A --index B
  std::vector<std::string> flags;                          // --csv, --unique, ...

  bool Has(const std::string& flag) const;
  std::vector<std::string> All(const std::string& option) const;
  std::string Value(const std::string& option, const std::string& otherwise = "") const;
};

// Splits the arguments after the command, options anywhere among the operands ("--" ends the
// options). Options that take a value are listed in `withValue`; an unknown option or a missing
// value gives an error message.
bool ToolParseArgs(int argc, char** argv, int first, const std::vector<std::string>& withValue,
    const std::vector<std::string>& flags, ToolArgs& out, std::string& error);

// Reports a failure on standard error and gives the exit status 1.
int ToolFail(const std::string& message);
// Shows on standard error every engine error recorded since the last call, oldest first (the
// first call, before a command runs, begins the recording). It is called before anything else
// the tool writes there and when a command ends, so the errors stand where they happened; the
// commands look at DbLastError() to decide their exit status.
void ToolReportEngineErrors();
