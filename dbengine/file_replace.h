// Files that appear under their name whole or not at all: they are written under a hidden
// name beside the real one (same directory, so a rename can move them), put on disk, and then
// renamed over the real name; the directory is put on disk after the rename.
#pragma once

#include <cstdio>
#include <string>

// "dir/.NAME.<process>.<n>.tmp" beside target (the file a symbolic link names): private to this program and this call. The
// name is kept track of (below) until the file is installed or discarded.
std::string Db_BesideName(const std::string& target);

// Files that only live during an operation (beside files, sort files) are kept track of, so
// that Db_CloseAll removes what an error cut short: the drill program's error handler ends the
// program from inside the failing operation, through its shut-down.
void Db_KeepTrackOf(const std::string& path);
void Db_Forget(const std::string& path);   // the file was renamed into place
void Db_Discard(const std::string& path);  // removes the file and forgets it
void Db_DiscardAll();

// Removes the beside files of target (and its sort files) that a killed program left, those
// older than a minute: a younger one may be another program's, in the middle of its work.
void Db_RemoveLeftovers(const std::string& target);

// Puts the stream's data on disk and renames the file at `from` over `to`. False (the file
// at `from` left in place) when either fails.
// A `to` that is a symbolic link is followed: the file it names is replaced (the beside name
// and the leftovers are taken beside that file too), and the link stays. A file with other
// names (a hard link count above one) is never replaced: the rename would leave the other
// names on the old file, so that two programs would each keep a part of one table. Rewriting
// such a file in place instead would give up the guarantee that a crash leaves the old file
// or the new one whole, so the replacement is refused (false, EMLINK noted for the error
// message) and the file stays as it is.
bool Db_InstallFile(std::FILE* stream, const std::string& from, const std::string& to);

enum class DbInstallResult { Installed, TargetExists, Failed };
// As Db_InstallFile, but never over an existing file: TargetExists when `to` is there.
DbInstallResult Db_InstallNewFile(std::FILE* stream, const std::string& from, const std::string& to);
