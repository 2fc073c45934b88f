// The teacher's console at teacher/ below the class's path, open to the teacher's session
// alone (sign_in.h); every form carries the session's token and every change is logged with
// the time and the address:
//
//   teacher                 who is working now, the class report and downloads, the students
//                           with their forms, adding one, loading a class list
//   teacher/report          the class report page, made fresh
//   teacher/grades.csv      its spreadsheet
//   teacher/grades.tar      SEITODB.DBF and SEITODB.NDX as one moment of the table
//   teacher/remove?name=N   the confirmation naming the records that go
//   POST teacher/add, teacher/rename, teacher/passcode, teacher/remove, teacher/classlist,
//        teacher/course (a course uploaded: course_upload.h)
#pragma once
#include <string_view>

#include "tools/pavoweb/class_state.h"

namespace pavoweb {

// path: below the class's base path ("teacher", "teacher/report" ...).
void AnswerConsole(ClassState& state, const Request& request, std::string_view path,
    const std::string& address, const Reply& reply);

}  // namespace pavoweb
