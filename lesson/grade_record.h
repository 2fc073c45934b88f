// GradeRecord: one row of the grade table (SEITODB.DBF), kept as the 164-byte image that the
// table stores after each record's deletion flag. Every field is text cut or padded with
// spaces to its width and followed by a zero byte:
//
//   offset  length  field  content
//        0      31  name   the student name (30 bytes) and a zero byte
//       31       3  id     the course number "%02d" and a zero byte
//       34      11  date   the lesson date "%04d.%02d.%02d" and a zero byte
//       45       9  stime  the start time "%02d:%02d:%02d" and a zero byte
//       54       9  etime  the end time, same form
//       63     101  kekka  one result byte per question ('o' correct, 'x' wrong, ' ' not
//                          asked) for 100 questions, and a zero byte
//
// This is the layout of the grade table this system creates; a table of another dBASE program
// may hold the same fields otherwise (GradeLayout), and its records are read into this form.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace cai {

inline constexpr size_t kStudentNameBytes = 30;
inline constexpr size_t kGradeResultBytes = 100;

// The fields of a grade record, in the order of the record image.
enum GradeField { kGradeName, kGradeId, kGradeDate, kGradeStartTime, kGradeEndTime, kGradeResults };
inline constexpr int kGradeFieldCount = 6;

class GradeRecord {
 public:
  static constexpr size_t kImageBytes = 164;
  static constexpr size_t kCourseKeyBytes = 34;  // name + id

  using Image = std::array<uint8_t, kImageBytes>;

  GradeRecord();
  explicit GradeRecord(const Image& image) : image_(image) {}

  const Image& Bytes() const { return image_; }
  Image& Bytes() { return image_; }

  // A field's text, padded with spaces to its width (as Name() and the others give it).
  std::string Text(GradeField field) const { return Field(kPlaces[field]); }
  // A field's text cut (never inside a double-byte character) or padded to its width.
  void SetText(GradeField field, std::string_view text) { SetField(kPlaces[field], text); }
  // The width of a field's text (the zero byte after it not counted).
  static constexpr size_t TextWidth(GradeField field) { return kPlaces[field].width; }

  std::string Name() const { return Field(kName); }
  std::string Id() const { return Field(kId); }
  std::string Date() const { return Field(kDate); }
  std::string StartTime() const { return Field(kStartTime); }
  std::string EndTime() const { return Field(kEndTime); }
  std::string Results() const { return Field(kResults); }
  // The 100 result bytes in place (for readers of many records).
  std::string_view ResultBytes() const {
    return {reinterpret_cast<const char*>(image_.data()) + kResults.offset, kResults.width};
  }

  void SetName(std::string_view name) { SetField(kName, name); }
  void SetId(std::string_view id) { SetField(kId, id); }
  void SetDate(std::string_view date) { SetField(kDate, date); }
  void SetStartTime(std::string_view time) { SetField(kStartTime, time); }
  void SetEndTime(std::string_view time) { SetField(kEndTime, time); }
  void SetResults(std::string_view results) { SetField(kResults, results); }

 private:
  struct Place {
    size_t offset;
    size_t width;  // text bytes, without the zero byte
  };
  static constexpr Place kName{0, 30}, kId{31, 2}, kDate{34, 10}, kStartTime{45, 8},
      kEndTime{54, 8}, kResults{63, 100};
  static constexpr Place kPlaces[kGradeFieldCount] = {
      kName, kId, kDate, kStartTime, kEndTime, kResults};

  std::string Field(Place place) const;
  void SetField(Place place, std::string_view text);

  Image image_{};
};

// The current date "%04d.%02d.%02d" and time "%02d:%02d:%02d" of the platform clock.
std::string GradeDateNow();
std::string GradeTimeNow();

// 100 * correct div (correct + wrong) over the result bytes; 0 when none was judged.
int ResultPercentage(std::string_view results);

}  // namespace cai
