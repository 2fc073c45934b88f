// Decimal numbers written as text in numeric fields, numeric search keys and structure files:
// leading blanks skipped, an optional sign, digits, and for values an optional fraction.
// Reading stops at the first other character; no text gives 0. At most 31 characters are
// looked at. Infinities and NaN cannot come out, so numeric keys always order cleanly.
//
// Layer: bytes and file I/O (dbengine/dbengine.h). Offers: decimal numbers as text. May use:
// nothing of the engine.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t kDbMaxNumberText = 31;

double DbDecimalValue(const uint8_t* text, size_t length);
long DbDecimalInteger(const uint8_t* text, size_t length);
