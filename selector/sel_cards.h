// The cards of the selector's menus, loaded from set files and group files.
//
// Set and group files: Shift-JIS lines ended by CR LF or LF alone (read with SelReadLine).
//   line 1            the card's title (first 26 bytes shown, padded with spaces)
//   lines 2, 4, 6 ... an entry's text, at most 80 bytes: for a set file a command line, for a
//                     group file a directory
//   lines 3, 5, 7 ... that entry's name in the box (first 26 bytes, padded); when the file ends
//                     before it, the name is the start of the entry's text
// At most 20 entries per file and 5 files per table, in the order of the directory search.
#pragma once
#include <array>
#include <string>
#include <string_view>

inline constexpr int kSelCardSlots = 5;
inline constexpr int kSelCardEntries = 20;
inline constexpr int kSelNameBytes = 26;
inline constexpr int kSelEntryTextBytes = 80;

struct SelCard {
  std::string title;  // kSelNameBytes bytes once loaded, empty for a slot without a file
  int count = 0;
  std::array<std::string, kSelCardEntries> texts;
  std::array<std::string, kSelCardEntries> names;  // kSelNameBytes bytes each
};

struct SelCardTable {
  std::array<SelCard, kSelCardSlots> cards;
  int loaded = 0;
};

enum class SelCardKind { kGroups, kSets };

// The first 26 bytes of a text, padded with spaces; a double-byte character that would be cut
// in half is replaced by a space.
std::string SelCardField(std::string_view text);

// Empties the table and loads every file matching the pattern in dir ("" for the current
// directory; the pattern may have a directory part of its own). Throws SelFailure for a sixth
// file, a 21st entry, a file without a title line, an entry text over 80 bytes or a file that
// cannot be opened.
void SelLoadCards(
    SelCardTable& table, SelCardKind kind, const std::string& dir, const std::string& pattern);

// The group files "*.GRP" of the current directory.
void SelLoadGroups(SelCardTable& groups);
// The set files of the pattern, in dir or as the pattern stands when dir is empty.
void SelLoadSets(SelCardTable& sets, const std::string& dir, const std::string& pattern);
