// What the drill program does to its grade pair, as a program of its own, so that the storage
// fault tests can run it under the fault library (fault_shim.cpp):
//   grade_writer first-start DIR        opens SEITODB.DBF/.NDX in DIR, creating the pair
//   grade_writer record DIR NAME ID DATE START
//                                       a finished lesson's record, removing the oldest
//                                       of the student's course beyond five
// Exit status 0 when it was done without an engine error, else 1.
#include <cstdio>
#include <string>

#include "dbengine/work_area.h"
#include "lesson/grade_record.h"
#include "lesson/grade_table.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: grade_writer first-start DIR | record DIR NAME ID DATE START\n");
    return 2;
  }
  const std::string command = argv[1], dir = argv[2];
  DbArea* area = nullptr;
  bool failed = false;
  try {
    area = cai::GradeOpenTable(dir + "/SEITODB.DBF", dir + "/SEITODB.NDX");
    DbClearError();  // a first start meets the missing table before it creates the pair
    if (area && command == "record" && argc == 7) {
      cai::GradeRecord r;
      r.SetName(argv[3]);
      r.SetId(argv[4]);
      r.SetDate(argv[5]);
      r.SetStartTime(argv[6]);
      r.SetEndTime(argv[6]);
      r.SetResults("ooxo");
      cai::GradeAppend(area, r);
    }
  } catch (const cai::GradeDatabaseError&) {
    failed = true;
  }
  DbCloseAll();
  return area && !failed && DbLastError() == DbError::kNone ? 0 : 1;
}
