// Recovery of a table and its indexes after a program died in a write, or after another
// program left them out of step (the rule is in table_sharing.h). Used by the lock and the
// opening of work areas.
//
// Layer: work areas (the top) (dbengine/dbengine.h). Offers: the repair of a table and its
// indexes. May use: the work area layout (work_area_state.h) and every layer below.
#pragma once

#include "dbengine/work_area_state.h"

// The write flag is set, the header counts records that are not in the file, or bytes follow
// the records that are not the end marker.
bool DbTableNeedsRepair(DbTable* table);
// Applies the rule under the exclusive lock and rebuilds the area's open indexes.
void DbRepairTable(DbArea* area);
// A read-only area's view of a table that needs repair: the record count the repair leaves,
// in memory only (the file is not touched), and every index it opens is read through a copy
// rebuilt from that view. Noted once in the area's repairs.
void DbReadAsRepaired(DbArea* area);
// Whether the index holds exactly the table's keys (every record's key at its record number,
// the tree sound): checked in full for tables of up to kDbFullCheckRecords records and for
// every table whose file disagrees with the index's stamp (pair_stamp.h); by the first and
// last records' keys when a larger table is as our last write left it.
bool DbIndexMatches(DbArea* area, DbIndex* index);
constexpr uint32_t kDbFullCheckRecords = 20000;
