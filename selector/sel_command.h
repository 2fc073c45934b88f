// Building a program's argument vector from a set entry's command line and a key line.
//
// The entry's command line is words separated by spaces: word 1 is the key, words 2 to 20 are
// parameters 1 to 19. The key line whose first byte matches the key (either letter case, the
// first such line wins) gives the template from its third byte: the program and its arguments,
// with placeholders "$P1", "$P2", ... (either letter case). Each parameter replaces its
// placeholder everywhere; words still holding "$P" afterwards had no parameter and are left out.
// The result is the argument vector, program first; no shell ever sees it.
//
// Limits: 20 words of at most 49 bytes in the command line, a template of at most 255 bytes
// after substitution, 20 argument words of at most 49 bytes. Anything beyond is refused with a
// message (SelFailure), never cut.
#pragma once
#include <array>
#include <string>
#include <string_view>
#include <vector>

inline constexpr int kSelMaxWords = 20;
inline constexpr int kSelMaxWordBytes = 49;
inline constexpr int kSelMaxTemplateBytes = 255;

// The words of an entry's command line; slots without a word hold a single space.
using SelParams = std::array<std::string, kSelMaxWords>;

// Splits the command line at spaces (runs of spaces are one separator) into params; returns the
// number of words.
int SelTokens(std::string_view commandLine, SelParams& params);

// Replaces every occurrence of name in the template (ignoring letter case) by value, left to
// right, without scanning inserted values again. Returns whether anything was replaced.
bool SelReplace(std::string& templ, std::string_view name, std::string_view value);

// Splits the template at spaces into argument words, leaving out words that hold "$P".
std::vector<std::string> SelArgs(std::string_view templ);

// The whole path from an entry's command line to the argument vector, with the key lines of
// the configuration in file order.
std::vector<std::string> SelBuildCommand(
    std::string_view commandLine, const std::vector<std::string>& keyLines);
