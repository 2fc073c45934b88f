// The plain text files of both programs (the drill program's configuration, PAVO.TIT and
// pavo.dat; the selector's KLUSEL.CFG, *.GRP and *.set files) as teachers save them today: in
// Shift-JIS, as the programs always wrote them, or in UTF-8 from any editor, with or without a
// byte order mark (EF BB BF), and often without a line end after the last line.
//
// A file is taken as UTF-8 when, without its byte order mark, it is valid UTF-8 holding at least
// one non-ASCII character and every character has a Shift-JIS form; it is then converted to
// Shift-JIS before any line is read. Anything else is read as Shift-JIS, byte for byte. Japanese
// Shift-JIS text is never valid UTF-8 in practice: its lead bytes 0x81-0x9F and 0xE0-0xEF are
// followed by trail bytes 0x40-0xFC, and a UTF-8 sequence needs continuation bytes 0x80-0xBF
// after its lead; a whole line of kana or kanji would have to fall in that narrow range pair by
// pair. Nothing is written back: files the programs write stay Shift-JIS.
//
// A last line without a line end is read as a line like the others, and a DOS end-of-file mark
// (0x1A) at the very end is not text.
#pragma once
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace cai {

enum class TextEncoding {
  kShiftJis,             // read byte for byte
  kUtf8,                 // valid UTF-8 with non-ASCII text, all of it with a Shift-JIS form
  kUtf8WithoutShiftJis,  // valid UTF-8, but some character has no Shift-JIS form: read as Shift-JIS
};

// The bytes without a leading UTF-8 byte order mark.
std::string_view WithoutByteOrderMark(std::string_view bytes);

// How the bytes of a whole file (its byte order mark taken off) are read.
TextEncoding EncodingOf(std::string_view bytes);

// The file's text as the line readers take it: Shift-JIS, the byte order mark and an end-of-file
// mark taken off, and a CR LF after a last line that had no line end.
std::string PlainTextAsShiftJis(std::string_view fileBytes);

// The bytes of a file (found as dos::Open finds it); nothing when it cannot be opened or read.
std::optional<std::string> ReadFileBytes(const std::string& path);

// Opens a plain text file for reading (found as dos::Open finds it) as a stream over
// PlainTextAsShiftJis of its bytes; nullptr when it cannot be opened or read.
std::FILE* OpenPlainText(const std::string& path);

}  // namespace cai
