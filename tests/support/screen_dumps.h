// Comparing whole runs of a program headless: every screen dump it wrote (text and attributes),
// read back byte for byte.
#pragma once
#include <map>
#include <string>

namespace testing_support {

// The .txt and .attr files of the dump directory, by file name.
std::map<std::string, std::string> DumpFiles(const std::string& dumpDir);

// Expects the same dumps, each under the same name with the same bytes; a failure names the dump.
void ExpectSameDumps(const std::map<std::string, std::string>& expected,
    const std::map<std::string, std::string>& actual);

// Rewrites a text file with LF line ends where it has CR LF; fails when it had none.
void UseLfLineEnds(const std::string& path);

}  // namespace testing_support
