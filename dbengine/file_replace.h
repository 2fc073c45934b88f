// Files of the engine that appear under their name whole or not at all: written beside the real
// name and renamed over it (platform/atomic_file.h: the beside names, what is kept track of,
// links and hard links). This layer adds the engine's own stream hand-over and its error notes.
#pragma once

#include <cstdio>
#include <string>

#include "platform/atomic_file.h"

// "dir/.NAME.<process>.<n>.tmp" beside target (the file a symbolic link names): private to this
// program and this call, kept track of until the file is installed or discarded.
inline std::string DbBesideName(const std::string& target) { return pf::BesideName(target); }

// Files that only live during an operation (beside files, sort files) are kept track of, so
// that DbCloseAll removes what an error cut short: the drill program's error handler ends the
// program from inside the failing operation, through its shut-down.
inline void DbKeepTrackOf(const std::string& path) { pf::KeepTrackOf(path); }
inline void DbForget(const std::string& path) { pf::Forget(path); }    // renamed into place
inline void DbDiscard(const std::string& path) { pf::Discard(path); }  // removed and forgotten
inline void DbDiscardAll() { pf::DiscardAll(); }

// Removes the beside files of target (and its sort files) that a killed program left, those
// older than a minute: a younger one may be another program's, in the middle of its work.
void DbRemoveLeftovers(const std::string& target);

// Puts the stream's data on disk and renames the file at `from` over `to`. False (the file
// at `from` left in place, the failure noted for the error message) when either fails.
// A `to` that is a symbolic link is followed; a file with other names is never replaced
// (EMLINK noted), as platform/atomic_file.h says.
bool DbInstallFile(std::FILE* stream, const std::string& from, const std::string& to);

enum class DbInstallResult { kInstalled, kTargetExists, kFailed };
// As DbInstallFile, but never over an existing file: TargetExists when `to` is there.
DbInstallResult DbInstallNewFile(std::FILE* stream, const std::string& from, const std::string& to);
