// The institution name shown after the program title on the title line: a fixed text of the
// installation (CMake setting PAVO_INSTITUTION, UTF-8, empty by default), kept in the program
// scrambled byte by byte and unscrambled each time it is shown.
#pragma once
#include <string>

namespace cai {

inline constexpr size_t kInstitutionNameBytes = 39;

// The name in Shift-JIS, at most 39 bytes.
std::string CaiInstitutionName();

}  // namespace cai
