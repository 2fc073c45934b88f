// The one way the class report stops: a ReportError with a message for the teacher (UTF-8).
// main prints it and ends with exit status 1 before any output file is put in place.
#pragma once
#include <stdexcept>
#include <string>

namespace report {

struct ReportError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace report
