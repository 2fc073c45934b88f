// Files that appear under their name whole or not at all: they are written under a hidden
// name beside the real one (same directory, so a rename can move them), put on disk, and then
// renamed over the real name; the directory is put on disk after the rename.
#pragma once

#include <cstdio>
#include <string>

// "dir/.NAME.<process>.<n>.tmp" beside target: private to this program and this call.
std::string Db_BesideName(const std::string& target);

// Puts the stream's data on disk and renames the file at `from` over `to`. False (the file
// at `from` left in place) when either fails.
bool Db_InstallFile(std::FILE* stream, const std::string& from, const std::string& to);

enum class DbInstallResult { Installed, TargetExists, Failed };
// As Db_InstallFile, but never over an existing file: TargetExists when `to` is there.
DbInstallResult Db_InstallNewFile(std::FILE* stream, const std::string& from, const std::string& to);
