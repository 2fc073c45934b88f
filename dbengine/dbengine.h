// The grade database engine: dBASE III tables (.DBF) and their indexes (.NDX), shared between
// programs and kept whole through crashes and failed writes. This is the one header for the
// engine's users; the other headers of dbengine/ are its inside.
//
// The engine in layers, each using only the ones below it:
//   work areas      work_area.h, table_sharing.h, batch_append.h, structure_file.h: a table
//                   with its indexes, positions, locks taken for the caller, writes under one
//                   journal, recovery (table_recovery.h, write_transaction.h, work_area_state.h)
//   maintenance     key_expression.h, index_build.h, index_check.h, table_sort.h,
//                   external_sort.h, pair_stamp.h: keys, builds, checks, sorts, the pair stamp
//   files           table_file.h, index_file.h (index_cache.h): the table and index file
//                   layouts, each write reported first to the running write's journal
//   journal, locks  write_journal.h, file_lock.h: before-images by file and offset; the
//                   fcntl lock of a file. They know neither table nor area.
//   bytes and I/O   file_io.h, byte_order.h, decimal_text.h, error_codes.h, temp_files.h,
//                   file_replace.h
// A failure is recorded (error_codes.h) and comes back to the caller as a value; nothing inside
// the engine ends the program.
#pragma once

#include "dbengine/batch_append.h"
#include "dbengine/error_codes.h"
#include "dbengine/external_sort.h"
#include "dbengine/index_check.h"
#include "dbengine/index_file.h"
#include "dbengine/key_expression.h"
#include "dbengine/structure_file.h"
#include "dbengine/table_file.h"
#include "dbengine/table_sharing.h"
#include "dbengine/work_area.h"
