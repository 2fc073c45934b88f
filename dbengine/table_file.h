// One open dBASE III table file (.DBF): header, field descriptors, a one-record buffer and
// the record-level operations. A record write goes to the file at once, except that appended
// records go through the stream's buffer and reach the file together (at the latest at the
// next read, flush or close); the 32-byte header and the end marker wait for DbfFlush or
// DbfClose.
//
// File layout (integers little-endian):
//   0      1   version 3
//   1      3   date of the last update: year - 1900, month 1-12, day 1-31
//   4      4   record count
//   8      2   header length = 32 x (field count + 1) + 1
//   10     2   record length = 1 + sum of the field lengths
//   12     20  zero
//   32     32 per field: the field descriptors (below), in record order
//   32+32n 1   0x0D
//   header length: the records, record 1 first, record length bytes each
//   header length + count x record length: the end marker 0x1A
// Field descriptor: 0 name (11 bytes, NUL-padded), 11 type letter (C, N, D, ...),
//   12 reserved (4, zero), 16 length (1 byte), 17 decimal places, 18 zero (14).
// Record: byte 0 is ' ' for a live record or '*' for one marked deleted, then the fields.
//
// Layer: table and index files (dbengine/dbengine.h). Offers: the table file and its records. May
// use: bytes and file I/O, the journal (write_journal.h), file replacement (file_replace.h).
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

constexpr size_t kDbfHeaderSize = 32;
constexpr size_t kDbfDescriptorSize = 32;
constexpr uint8_t kDbfTerminator = 0x0D;
constexpr uint8_t kDbfEndMarker = 0x1A;
constexpr uint8_t kDbfLive = ' ';
constexpr uint8_t kDbfDeleted = '*';
constexpr size_t kDbfMaxFields = 2046;  // the header length must fit in 16 bits

// A field as callers ask for it at creation: 14 bytes.
struct DbFieldSpec {
  char name[11];  // NUL-terminated
  char type;      // 'C', 'N', 'D', ...
  uint8_t length;
  uint8_t decimals;
};
static_assert(sizeof(DbFieldSpec) == 14);

// A field of an open table, with its place in the record buffer.
struct DbField {
  char name[11];  // always NUL-terminated in memory
  char type;
  uint8_t length;
  uint8_t decimals;
  uint16_t offset;  // position in the record buffer; the first field starts at 1
};

class DbJournal;  // the journal of the write in progress (write_journal.h)

struct DbTable {
  std::string name;             // the path as given
  std::FILE* stream = nullptr;  // open for update
  uint8_t header[kDbfHeaderSize] = {};
  std::vector<uint8_t> descriptors;  // field count x 32 bytes, as read or written
  std::vector<DbField> fields;
  int16_t fieldCount = 0;
  std::vector<uint8_t> record;   // record length bytes, deletion byte first
  uint32_t cachedRecord = 0;     // record held by the buffer; 0 = none
  bool modified = false;         // makes close stamp the date
  bool headerDirty = false;      // makes flush rewrite header and end marker
  bool readOnly = false;         // opened for reading only
  int lockMode = 0;              // the lock held: 0 none, else a DbLockMode
  bool keepWriteFlag = false;    // the write flag stays set until an index is rebuilt
  DbJournal* journal = nullptr;  // the running write's, under the exclusive lock
  // A batch's first record (0: none), whose deletion byte holds the end marker until the write
  // commits: recovery keeps no record past the count from there, so a batch that a kill cuts
  // short leaves none of its records.
  uint32_t batchStart = 0;
};

// Header byte 14: set while a write is in progress (the dBASE family's incomplete-transaction
// flag); zero in a table at rest.
constexpr size_t kDbfWriteFlag = 14;

// The date of the last update stamped into the header: the local date unless a source is set
// (the drill program sets its platform clock).
struct DbDate {
  int year, month, day;
};
void DbSetDateSource(std::function<DbDate()> source);

DbTable* DbfOpen(const std::string& path);
// Opens for the work area: read-only when asked, and a header count beyond the file is
// accepted (the repair of table_sharing.h deals with it).
DbTable* DbfOpenForArea(const std::string& path, bool readOnly);
// Reads header and field descriptors again (another program may have written); false after
// raising DBE_READ when they are not usable.
bool DbfReload(DbTable* table);
// Writes the 32-byte header image at once.
void DbfWriteHeader(DbTable* table);
// Stamps the date of the last update into the header image.
void DbfStampDate(DbTable* table);
DbTable* DbfCreate(const std::string& path, const DbFieldSpec* fieldSpecs, int count);
void DbfRead(DbTable* table, int64_t recno);
void DbfWrite(DbTable* table, int64_t recno);
// Stores the record buffer as a new last record (record count + 1) and counts it. Appended
// records go through the stream's buffer and reach the file together.
void DbfAppend(DbTable* table);
void DbfDelete(DbTable* table, int64_t recno);
void DbfRecall(DbTable* table, int64_t recno);
bool DbfDeleted(DbTable* table, int64_t recno);
void DbfPack(DbTable* table);
void DbfCopy(DbTable* source, DbTable* target);
const DbField* DbfField(const DbTable* table, const char* name);
void DbfFlush(DbTable* table);
void DbfClose(DbTable* table);

uint32_t DbfRecCount(const DbTable* table);
void DbfSetRecCount(DbTable* table, uint32_t count);
uint16_t DbfHeaderLength(const DbTable* table);
uint16_t DbfRecordLength(const DbTable* table);
// Where record n starts in the file.
uint64_t DbfRecordOffset(const DbTable* table, uint32_t recno);
// Cuts the file just after the last record (the end marker returns at the next flush).
bool DbfCutAfterLastRecord(DbTable* table);

// The table in a running write (write_journal.h). Joining keeps what the table holds now: its
// header, the file's size and what follows the records (the end marker, or another program's
// few bytes); every record is kept before its first overwrite. A table joined again (its file
// was replaced by a rename) starts from the new file. After a put-back the header in memory is
// the one the write began with.
void DbfJoinWrite(DbTable* table, DbJournal* journal);
// Whether the table is in a write that has stopped after a failure: writes do nothing then.
bool DbWritesStopped(const DbTable* table);
// Whether header byte 14 (kDbfWriteFlag) was set when the running write began.
bool DbfFlaggedAtWriteStart(const DbTable* table);
