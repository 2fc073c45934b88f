#include "dbengine/error_codes.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iterator>
#include <regex>
#include <utility>

namespace {

struct FileFailure {
  int systemError = 0;
  std::string path;
};

FileFailure g_pendingFailure;  // noted, not yet taken by an error
DbErrorScope* g_innermost = nullptr;
DbError g_lastError = DbError::kNone;
int g_quietScopes = 0;
int g_quietErrors = 0;  // errors raised while a quiet scope lived
unsigned g_raised = 0;  // errors raised and recorded so far

const char* ReasonOf(int systemError) {
  switch (systemError) {
    case ENOSPC:
    case EDQUOT: return "the disk is full";
    case EACCES:
    case EPERM: return "permission denied";
    case EROFS: return "the file system is read-only";
    case EFBIG: return "the file would grow past the largest size allowed";
    case ENOENT: return "there is no such file";
    case EIO: return "the disk reported an input/output error";
    case EMLINK:
      return "it has other names (hard links); a new copy under this name would part it from "
             "them, so it was left as it is";
    default: return nullptr;
  }
}

// A file written beside its real name (file_replace.h: "dir/.NAME.<process>.<n>.tmp") is
// named by the real one, which is what the person at the keyboard knows.
std::string FileDescription(const std::string& path) {
  static const std::regex beside(R"(^(.*/)?\.(.+)\.[0-9]+\.[0-9]+\.tmp$)");
  std::smatch parts;
  if (std::regex_match(path, parts, beside))
    return parts[1].str() + parts[2].str() + " (its new copy, written beside it)";
  static const std::regex sortFile(R"(.*\.\$\$[0-9]+$)");
  if (std::regex_match(path, sortFile)) return path + " (a sort file of an index build)";
  return path;
}

std::string Describe(const FileFailure& failure) {
  if (failure.systemError == 0) return "";
  const char* reason = ReasonOf(failure.systemError);
  return FileDescription(failure.path) + ": " +
         (reason ? reason : std::strerror(failure.systemError));
}

}  // namespace

void DbRaiseError(DbError code) {
  FileFailure failure = std::move(g_pendingFailure);
  g_pendingFailure = {};
  if (g_quietScopes > 0) {
    ++g_quietErrors;
    return;
  }
  g_lastError = code;
  ++g_raised;
  if (g_innermost && g_innermost->failures_.size() < DbErrorScope::kKept)
    g_innermost->failures_.push_back({code, Describe(failure)});
}

DbErrorScope::DbErrorScope() : outer_(std::exchange(g_innermost, this)) {}
DbErrorScope::~DbErrorScope() { g_innermost = outer_; }
std::vector<DbFailure> DbErrorScope::Take() { return std::exchange(failures_, {}); }

DbError DbLastError() { return g_lastError; }
unsigned DbErrorCount() { return g_raised; }

void DbClearError() { g_lastError = DbError::kNone; }

DbQuietErrors::DbQuietErrors() : before_(g_quietErrors) { ++g_quietScopes; }
DbQuietErrors::~DbQuietErrors() { --g_quietScopes; }
bool DbQuietErrors::Any() const { return g_quietErrors != before_; }

namespace {

// Indexed by the code's number; entry 0 stands for every number that is no code.
const DbErrorText kTexts[] = {
    {"DBE_UNKNOWN", "unknown error", "??????????"},
    {"DBE_NOMEM", "out of memory", "メモリ不足"},
    {"DBE_CREATE", "the table file cannot be created", "ファイルオープンエラー "},
    {"DBE_NOFILE", "a file cannot be opened", "オープンするファイルがない"},
    {"DBE_TOOMANYINDEX", "more than ten indexes", "インデックスファイルが多すぎる"},
    {"DBE_TEMPFILE", "a temporary sort file cannot be created", "テンポラリファイルが作れない"},
    {"DBE_NOKEY", "the sort field does not exist", "指定されたキーが存在しない"},
    {"DBE_DUPKEY", "the key is already in the unique index", "キーが重複している"},
    {"DBE_RECNO", "record number out of range", "レコード番号が不正"},
    {"DBE_BOFEOF", "no current record (BOF or EOF)", "ＢＯＦまたはＥＯＦ"},
    {"DBE_STRUCT", "the structure file is not usable", "構造ファイルが正しくない"},
    {"DBE_READ", "read error, or the file is damaged", "ファイルｒｅａｄエラー"},
    {"DBE_WRITE", "write error", "ファイルｗｒｉｔｅエラー"},
    {"DBE_KEYEXPR", "the index key expression does not fit the table",
        "インデックスのキー表現式が不正"},
    {"DBE_LOCKED", "another program kept the table locked past the wait (--wait)",
        "ファイルがロックされている"},
};

}  // namespace

const DbErrorText& DbErrorTextOf(int number) {
  constexpr int kLastCode = static_cast<int>(DbError::kLocked);
  static_assert(std::size(kTexts) == kLastCode + 1, "one entry per code");
  return kTexts[number >= 1 && number <= kLastCode ? number : 0];
}

void DbNoteFileFailure(int systemError, const std::string& path) {
  g_pendingFailure = {systemError, path};
}

void DbNoteFileFailure(int systemError, int fileDescriptor) {
  char target[4096];
  std::string link = "/proc/self/fd/" + std::to_string(fileDescriptor);
  ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
  DbNoteFileFailure(
      systemError, n > 0 ? std::string(target, static_cast<size_t>(n)) : "(unknown file)");
}
