// The DOS services: paths, files opened case-insensitively, directory search, local date and
// time of the platform clock, and running a child program.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace dos {

// A path as data files written under MS-DOS give it, with the host's separator: every backslash
// that is not the second byte of a Shift-JIS character becomes '/'. Every service below takes
// paths through it, so "pict\cat.mag" in a problem file names pict/cat.mag.
std::string HostPath(const std::string& path);

// Joins a directory and a file name with the platform's separator ("" directory: the name).
std::string JoinPath(const std::string& dir, const std::string& name);

// The path under which an existing file is found: the exact name, or else the path whose
// components differ from it only in case (data copied from MS-DOS disks often changes case).
// Empty when there is none.
std::string FindExisting(const std::string& path);

// Opens a file in binary mode. For reading ("r..." modes) a file missing under its exact name is
// looked up case-insensitively; files are created under the exact name given.
std::FILE* Open(const std::string& path, const char* mode);

bool Exists(const std::string& path);
// Size in bytes of an existing file, -1 when it cannot be read.
long long FileSize(const std::string& path);
bool Remove(const std::string& path);
bool Rename(const std::string& from, const std::string& to);

// Ordinary files in dir whose names match the pattern ('*' and '?' wildcards), compared without
// regard to case, in name order. Names only, without the directory.
std::vector<std::string> FindFiles(const std::string& dir, const std::string& pattern);

struct DateTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  int hundredths = 0;
};
// Local date and time of the platform clock (the virtual clock's start plus its elapsed time in
// headless runs).
DateTime Now();
// A local date and time as seconds since the epoch (as mktime reads it).
long long EpochSecondsOf(const DateTime& t);

// Runs a program with the argument vector (argv[0] the program), never through a shell, hands
// the terminal to it and waits. A name without a slash is looked for in the current directory
// first (case-insensitively), then on PATH. Returns the child's exit status, or -1 with errorCode
// set to the errno of the failure (ENOENT, ENOMEM, EINVAL, E2BIG, ENOEXEC ...).
int Spawn(const std::vector<std::string>& argv, int& errorCode);

}  // namespace dos
