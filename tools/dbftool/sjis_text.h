// Conversion between the tables' Shift-JIS text and the terminal's UTF-8.
#pragma once

#include <optional>
#include <string>

// Shift-JIS to UTF-8; bytes that are not Shift-JIS come out as '?'.
std::string Sjis_ToUtf8(const std::string& sjis);
// UTF-8 to Shift-JIS; none when the text has a character Shift-JIS cannot hold.
std::optional<std::string> Sjis_FromUtf8(const std::string& utf8);
