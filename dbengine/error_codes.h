// Error codes of the grade database engine and the one hook through which every failure is
// reported. The raising operation stores the code, calls the installed handler (if any) and
// then carries on with its own failure path (returning none, 0 or nothing).
#pragma once

#include <functional>
#include <string>

enum DbErrorCode : int {
    DBE_NOMEM = 1,         // an allocation failed
    DBE_CREATE = 2,        // a table file cannot be created
    DBE_NOFILE = 3,        // a table or index cannot be opened, or an index cannot be created
    DBE_TOOMANYINDEX = 4,  // an eleventh index in one work area
    DBE_TEMPFILE = 5,      // a temporary sort file cannot be created
    DBE_NOKEY = 6,         // the sort field does not exist
    DBE_DUPKEY = 7,        // a key already present is inserted into a unique index
    DBE_RECNO = 8,         // a record number outside 1 .. record count
    DBE_BOFEOF = 9,        // an operation that needs a current record at BOF or EOF
    DBE_STRUCT = 10,       // a structure file is not usable
    DBE_READ = 11,         // a short read, or file contents that cannot be right
    DBE_WRITE = 12,        // a short write
    DBE_KEYEXPR = 13,      // an index key expression is invalid
    DBE_LOCKED = 14,       // the table's lock was not had within the wait limit
};

using DbErrorHandler = std::function<void(int code)>;

// Installs the handler, replacing any earlier one (an empty function removes it).
void Db_SetErrorHandler(DbErrorHandler handler);

// Stores the code and calls the handler. Used by every engine layer.
void Db_RaiseError(int code);

// The code of the most recent error since the last Db_ClearError (0 = none).
int Db_LastError();
void Db_ClearError();
// How many errors have been raised (outside quiet scopes) since the program started: an
// operation compares it before and after a step to see whether the step failed.
unsigned Db_ErrorCount();

// While one lives, errors are only counted: no handler is called and the last error stays
// (for probing a file that may well be damaged, such as an index before its repair).
class DbQuietErrors {
public:
    DbQuietErrors();
    ~DbQuietErrors();
    DbQuietErrors(const DbQuietErrors&) = delete;
    DbQuietErrors& operator=(const DbQuietErrors&) = delete;
    bool any() const;  // an error was raised since this scope began

private:
    int before_;
};

// Why a file operation failed, as the system said it (errno) and which file: noted by the
// storage layer where a system call fails, and taken by the next error raised, so that a
// message can say "the disk is full" or "permission denied" and name the file.
void Db_NoteFileFailure(int systemError, const std::string& path);
void Db_NoteFileFailure(int systemError, int fileDescriptor);
// For the latest error raised: the file and the system's reason ("grades/SEITODB.NDX: the
// disk is full"), or "" when no file failure came before it. A file
// written beside its real name for a rename is named by the real name.
std::string Db_ErrorDetail();

// The symbolic name of a code ("DBE_RECNO"), "DBE_UNKNOWN" for any other number.
const char* Db_ErrorName(int code);
