// What a reader of the drill program's data files does with a fault that the program stops on.
// The drill program reports it and ends (CaiError, the default of every reader); the course
// tools list it and read on, so a reader whose refusal returns goes on with its next line or
// file as far as it can.
#pragma once
#include <functional>
#include <string>

#include "drill/error_report.h"

namespace cai {

// message: Shift-JIS, as the error report shows it; mode: whether the line read last belongs to it.
using CaiRefusal = std::function<void(const std::string& message, ErrorMode mode)>;

}  // namespace cai
