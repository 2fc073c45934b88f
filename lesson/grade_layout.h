// GradeLayout: where the six grade fields lie in the records of one grade table. The table this
// system creates holds them in the order and widths of the record image (GradeRecord); a table
// made by another dBASE program may hold them in any order, under names in any case, at other
// widths, with a date field of type D, and with fields of its own beside them. Such a table is
// used as it is: each grade field is found by its name, read into the record image and written
// back at the table's own width.
//
// How a field of the table holds its part of a record:
//
//   field            type  width             stored text
//   name, id,        C     the image's       the text, spaces, a zero byte in the last byte
//   stime, etime,          (31, 3, 9, 9,     (this system's own form)
//   kekka                  101)
//                    C     any other         the text cut to the width (never inside a
//                                            double-byte character), padded with spaces
//   date             C     11                "YYYY.MM.DD", a zero byte
//                    C     10 or more        "YYYY.MM.DD", spaces
//                    C     8 or 9            "YYYYMMDD", spaces
//                    C     6 or 7            "YYMMDD", spaces
//                    C     fewer             "YYMMDD" cut to the width
//                    D     8                 "YYYYMMDD" (the dBASE date)
//                    D     6                 "YYMMDD" (as the other widths: 8 digits
//                                            where they fit, else 6)
//   any other field  any   any               spaces (blank, as dBASE appends a record)
//
// On reading, a field's padding goes whatever it is (spaces or zero bytes, see WithoutPadding),
// and a date of digits only becomes "YYYY.MM.DD" again (a two-digit year is 19YY from 80 on,
// else 20YY). A table lacking a grade field, or whose grade field is of another type (a numeric
// name, a date field neither C nor D), cannot hold grade records and is refused.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "lesson/grade_record.h"

struct DbTable;
struct DbFieldSpec;

namespace cai {

// Why a table cannot hold grade records: the grade field that it lacks, or that it holds with a
// type that cannot hold its part.
struct GradeLayoutProblem {
  std::string field;  // the grade field's name, as this system names it ("name")
  bool missing = false;
};

// The refusal as the drill program shows it (Shift-JIS): the table's layout is not the grade
// table's, and which field is wrong.
std::string GradeLayoutMessage(const GradeLayoutProblem& problem);

// The grade table's fields as this system creates them, in the order of the record image.
const std::array<DbFieldSpec, kGradeFieldCount>& GradeTableFields();

class GradeLayout {
 public:
  // The layout of an open table; none when it cannot hold grade records (the problem then says
  // why).
  static std::optional<GradeLayout> Of(const DbTable* table, GradeLayoutProblem* problem = nullptr);

  // Bytes of a record after its deletion flag (what DbGet gives and DbAppend takes).
  size_t DataBytes() const { return dataBytes_; }

  // A record of the table (data: DataBytes() bytes) as the record image.
  GradeRecord Read(const uint8_t* data) const;
  // The record image as a record of the table, into data (DataBytes() bytes).
  void Write(const GradeRecord& record, uint8_t* data) const;

  // The student's name as a record of this table gives it back, padding trimmed: the name by
  // which the student's records are matched. It begins every key of the student's records.
  std::string NameAsRead(std::string_view name) const;

 private:
  struct Place {
    size_t offset = 0;  // in the record data (after the deletion flag)
    size_t width = 0;
    char type = 'C';
    bool zeroEnd = false;  // the last byte is a zero byte (the widths of this system's table)
  };
  std::string StoredText(GradeField field, std::string_view text) const;
  std::string ReadText(GradeField field, std::string_view stored) const;

  std::array<Place, kGradeFieldCount> places_{};
  size_t dataBytes_ = 0;
};

}  // namespace cai
