/*
 * Keeps the engine's error state in variables shared by all callers: a raised error either updates
 * the last code and reaches the handler, or, inside a quiet scope, only moves a separate counter.
 */
#include "dbengine/error_codes.h"

namespace {
DbErrorHandler g_handler;
int g_lastError = 0;
int g_quietScopes = 0;
int g_quietErrors = 0;  // errors raised while a quiet scope lived
unsigned g_raised = 0;  // errors raised and reported so far
}  // namespace

void Db_SetErrorHandler(DbErrorHandler handler) { g_handler = std::move(handler); }

void Db_RaiseError(int code)
{
    if (g_quietScopes > 0) {
        ++g_quietErrors;
        return;
    }
    g_lastError = code;
    ++g_raised;
    if (g_handler) g_handler(code);
}

int Db_LastError() { return g_lastError; }
unsigned Db_ErrorCount() { return g_raised; }

void Db_ClearError() { g_lastError = 0; }

// The depth is a count, so scopes can nest; each remembers the counter at its start to recognise
// later errors.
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
    // Codes start at 1, so the names must stay in enum order.
    return names[code - 1];
}
