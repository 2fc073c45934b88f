#include "tools/dbftool/options.h"

#include <algorithm>
#include <cstdio>

#include "dbengine/dbengine.h"
#include "platform/command_options.h"

bool ToolArgs::Has(const std::string& flag) const {
  return std::find(flags.begin(), flags.end(), flag) != flags.end();
}

std::vector<std::string> ToolArgs::All(const std::string& option) const {
  auto found = values.find(option);
  return found == values.end() ? std::vector<std::string>{} : found->second;
}

std::string ToolArgs::Value(const std::string& option, const std::string& otherwise) const {
  std::vector<std::string> given = All(option);
  return given.empty() ? otherwise : given.back();
}

bool ToolParseArgs(int argc, char** argv, int first, const std::vector<std::string>& withValue,
    const std::vector<std::string>& flags, ToolArgs& out, std::string& error) {
  std::vector<pf::OptionSpec> table;
  for (const std::string& option : withValue) table.push_back({option, pf::OptionKind::kValue});
  for (const std::string& flag : flags) table.push_back({flag, pf::OptionKind::kFlag});
  std::vector<pf::GivenArgument> given;
  if (auto refusal = pf::SplitCommandLine({argv + first, argv + argc}, table, given)) {
    error = *refusal;
    return false;
  }
  for (const auto& [name, value] : given) {
    if (name.empty())
      out.positional.push_back(value);
    else if (std::find(withValue.begin(), withValue.end(), name) != withValue.end())
      out.values[name].push_back(value);
    else
      out.flags.push_back(name);
  }
  return true;
}

int ToolFail(const std::string& message) {
  ToolReportEngineErrors();
  std::fprintf(stderr, "dbftool: %s\n", message.c_str());
  return 1;
}

void ToolReportEngineErrors() {
  static DbErrorScope recorded;  // from the first call on, every failure of the run
  // The system's reason, where one was noted, says more than the code's general sentence
  // (a full disk, a file that may not be written).
  for (const DbFailure& failure : recorded.Take()) {
    const DbErrorText& text = DbErrorTextOf(failure.code);
    std::fprintf(stderr, "dbftool: engine error %d %s: %s\n", DbErrorNumber(failure.code),
        text.name, failure.detail.empty() ? text.english : failure.detail.c_str());
  }
}
