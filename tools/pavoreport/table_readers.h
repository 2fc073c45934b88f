// The grade tables of many directories read side by side: the engine reads one table at a
// time in a process, so several child processes each read every n-th table through it and send
// the records to the report over a pipe, which takes them in directory order.
//
// What a child sends for each of its tables, integers in the host's byte order:
//   int32   status          0 read, 1 refused (then only the message follows)
//   uint32  count           records that follow
//   uint32  messageLength   bytes of the message that follow (UTF-8): the refusal, or the
//                           table's notes, each ended by a line feed
//   uint32  deleted         records marked deleted that were left out
//   count x 164 bytes       the records' images (GradeRecord), in key order
//   messageLength bytes     the message
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "tools/pavoreport/grade_source.h"

namespace report {

class TableReaders {
 public:
  // Starts up to `workers` readers (none for a single directory or worker: Next reads itself).
  // To be made before the process starts any thread.
  TableReaders(const std::vector<std::string>& dirs, size_t workers);
  ~TableReaders();
  TableReaders(const TableReaders&) = delete;
  TableReaders& operator=(const TableReaders&) = delete;

  // The table of directory k, for k = 0, 1, 2 ... in turn. Throws the ReportError that reading
  // it gave.
  GradeTableContents Next();

 private:
  void Stop();

  std::vector<std::string> dirs_;
  size_t next_ = 0;
  std::vector<int> pipes_;  // read ends, reader w serves directories w, w + n, w + 2n ...
  std::vector<int> pids_;
};

}  // namespace report
