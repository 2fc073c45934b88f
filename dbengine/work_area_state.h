// What a work area is: one open table with up to ten open indexes, a current record and the
// BOF and EOF flags. The layout alone, for the parts of the work-area layer that keep an area's
// files (the write, the recovery) without its operations (work_area.h).
//
// Offers: DbArea. May use: the table and index files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dbengine/index_file.h"
#include "dbengine/table_file.h"

constexpr int kDbMaxIndexes = 10;

struct DbArea {
  DbTable* table = nullptr;
  DbIndex* indexes[kDbMaxIndexes] = {};  // slots 1-10 are indexes[0..9]
  int16_t order = 0;                     // controlling index; 0 = record order
  int16_t indexCount = 0;
  uint32_t current = 1;  // record count + 1 at EOF
  bool bof = false;
  bool eof = false;
  DbArea* next = nullptr;            // the engine's list of open areas
  std::vector<std::string> repairs;  // what opening and locking repaired (table_sharing.h)
  bool indexesDue = false;           // the table was repaired: rebuild every index opened
};
