#include "dbengine/error_codes.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <regex>

namespace {

struct FileFailure {
    int systemError = 0;
    std::string path;
};

DbErrorHandler g_handler;
FileFailure g_pendingFailure;  // noted, not yet taken by an error
FileFailure g_lastFailure;     // taken by the latest error raised
int g_lastError = 0;
int g_quietScopes = 0;
int g_quietErrors = 0;  // errors raised while a quiet scope lived
unsigned g_raised = 0;  // errors raised and reported so far
}  // namespace

void Db_SetErrorHandler(DbErrorHandler handler) { g_handler = std::move(handler); }

void Db_RaiseError(int code)
{
    FileFailure failure = std::move(g_pendingFailure);
    g_pendingFailure = {};
    if (g_quietScopes > 0) {
        ++g_quietErrors;
        return;
    }
    g_lastError = code;
    g_lastFailure = std::move(failure);
    ++g_raised;
    if (g_handler) g_handler(code);
}

int Db_LastError() { return g_lastError; }
unsigned Db_ErrorCount() { return g_raised; }

void Db_ClearError() { g_lastError = 0; }

DbQuietErrors::DbQuietErrors() : before_(g_quietErrors) { ++g_quietScopes; }
DbQuietErrors::~DbQuietErrors() { --g_quietScopes; }
bool DbQuietErrors::any() const { return g_quietErrors != before_; }

const char* Db_ErrorName(int code)
{
    static const char* const names[] = {
        "DBE_NOMEM", "DBE_CREATE", "DBE_NOFILE", "DBE_TOOMANYINDEX", "DBE_TEMPFILE",
        "DBE_NOKEY", "DBE_DUPKEY", "DBE_RECNO", "DBE_BOFEOF", "DBE_STRUCT",
        "DBE_READ", "DBE_WRITE", "DBE_KEYEXPR", "DBE_LOCKED",
    };
    if (code < DBE_NOMEM || code > DBE_LOCKED) return "DBE_UNKNOWN";
    return names[code - 1];
}

void Db_NoteFileFailure(int systemError, const std::string& path) { g_pendingFailure = {systemError, path}; }

void Db_NoteFileFailure(int systemError, int fileDescriptor)
{
    char target[4096];
    std::string link = "/proc/self/fd/" + std::to_string(fileDescriptor);
    ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
    Db_NoteFileFailure(systemError, n > 0 ? std::string(target, static_cast<size_t>(n)) : "(unknown file)");
}

namespace {

const char* reasonOf(int systemError)
{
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
std::string fileDescription(const std::string& path)
{
    static const std::regex beside(R"(^(.*/)?\.(.+)\.[0-9]+\.[0-9]+\.tmp$)");
    std::smatch parts;
    if (std::regex_match(path, parts, beside))
        return parts[1].str() + parts[2].str() + " (its new copy, written beside it)";
    static const std::regex sortFile(R"(.*\.\$\$[0-9]+$)");
    if (std::regex_match(path, sortFile)) return path + " (a sort file of an index build)";
    return path;
}

}  // namespace

std::string Db_ErrorDetail()
{
    if (g_lastFailure.systemError == 0) return "";
    const char* reason = reasonOf(g_lastFailure.systemError);
    return fileDescription(g_lastFailure.path) + ": " +
           (reason ? reason : std::strerror(g_lastFailure.systemError));
}
