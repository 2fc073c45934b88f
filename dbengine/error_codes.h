// Error codes of the grade database engine, their texts, and how a failure comes back to the
// program. The raising operation records the failure and then carries on with its own failure
// path (returning none, 0 or false, undoing what it had begun). A caller that wants the
// failures themselves opens a DbErrorScope around its steps and takes them from it where it
// decides what to show; any caller may compare DbErrorCount before and after a step. Nothing
// is called back and nothing ends the program from inside the engine.
#pragma once

#include <string>
#include <vector>

// The codes are numbered as the tools show them ("engine error 11 DBE_READ").
enum class DbError : int {
  kNone = 0,
  kNoMemory = 1,  // DBE_NOMEM: an allocation failed
  kCreate = 2,    // DBE_CREATE: a table file cannot be created
  kNoFile = 3,    // DBE_NOFILE: a table or index cannot be opened, or an index cannot be created
  kTooManyIndexes = 4,  // DBE_TOOMANYINDEX: an eleventh index in one work area
  kTempFile = 5,        // DBE_TEMPFILE: a temporary sort file cannot be created
  kNoKey = 6,           // DBE_NOKEY: the sort field does not exist
  kDuplicateKey = 7,    // DBE_DUPKEY: a key already present is inserted into a unique index
  kRecordNumber = 8,    // DBE_RECNO: a record number outside 1 .. record count
  kBofEof = 9,          // DBE_BOFEOF: an operation that needs a current record at BOF or EOF
  kStructure = 10,      // DBE_STRUCT: a structure file is not usable
  kRead = 11,           // DBE_READ: a short read, or file contents that cannot be right
  kWrite = 12,          // DBE_WRITE: a short write
  kKeyExpression = 13,  // DBE_KEYEXPR: an index key expression is invalid
  kLocked = 14,         // DBE_LOCKED: the table's lock was not had within the wait limit
};

// What a code is called and says: its symbolic name, the tools' English sentence and the
// drill program's Japanese message (UTF-8; the program shows it in Shift-JIS).
struct DbErrorText {
  const char* name;
  const char* english;
  const char* japanese;
};

// The texts of a code; a number that is no code has "DBE_UNKNOWN", "unknown error" and
// "??????????".
const DbErrorText& DbErrorTextOf(int number);
inline const DbErrorText& DbErrorTextOf(DbError code) {
  return DbErrorTextOf(static_cast<int>(code));
}
inline int DbErrorNumber(DbError code) { return static_cast<int>(code); }

// One failure as the engine recorded it: the code, and where a system call failed before it,
// the file and the system's reason ("grades/SEITODB.NDX: the disk is full"; "" when none). A
// file written beside its real name for a rename is named by the real name.
struct DbFailure {
  DbError code = DbError::kNone;
  std::string detail;
};

// Counts the failure and records it in the innermost DbErrorScope (see DbFailure). Used by
// every engine layer.
void DbRaiseError(DbError code);

// While one lives, it is the innermost: the failures raised meanwhile are recorded in it (at
// most kKept between two takes; later ones are only counted). Scopes nest; each ends before the
// one outside it.
class DbErrorScope {
 public:
  static constexpr size_t kKept = 1000;
  DbErrorScope();
  ~DbErrorScope();
  DbErrorScope(const DbErrorScope&) = delete;
  DbErrorScope& operator=(const DbErrorScope&) = delete;
  // The failures recorded since the last take, oldest first.
  std::vector<DbFailure> Take();

 private:
  friend void DbRaiseError(DbError code);
  DbErrorScope* outer_;
  std::vector<DbFailure> failures_;
};

// The code of the most recent error since the last DbClearError (None when there was none).
DbError DbLastError();
void DbClearError();
// How many errors have been raised (outside quiet scopes) since the program started: an
// operation compares it before and after a step to see whether the step failed.
unsigned DbErrorCount();

// While one lives, errors are only counted: none is recorded and the last error stays
// (for probing a file that may well be damaged, such as an index before its repair).
class DbQuietErrors {
 public:
  DbQuietErrors();
  ~DbQuietErrors();
  DbQuietErrors(const DbQuietErrors&) = delete;
  DbQuietErrors& operator=(const DbQuietErrors&) = delete;
  bool Any() const;  // an error was raised since this scope began

 private:
  int before_;
};

// Why a file operation failed, as the system said it (errno) and which file: noted by the
// storage layer where a system call fails, and taken by the next error raised, so that a
// message can say "the disk is full" or "permission denied" and name the file.
void DbNoteFileFailure(int systemError, const std::string& path);
void DbNoteFileFailure(int systemError, int fileDescriptor);

// The symbolic name of a code ("DBE_RECNO").
inline const char* DbErrorName(DbError code) { return DbErrorTextOf(code).name; }
