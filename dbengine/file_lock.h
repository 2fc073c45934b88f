// File locks: the fcntl lock on one byte of a file, far beyond any data (table_sharing.h says
// how the engine shares a table with it). Open file description locks are used where the
// system has them, else classic POSIX locks; a file system without locks is gone on without.
//
// Offers: trying, converting and letting go of the lock on one open file.
// May use: nothing of the engine.
#pragma once

#include <cstdio>

constexpr long long kDbLockOffset = 1000000000;

// A lock's mode: 0 none, 1 shared, 2 exclusive (the values of DbLockMode, table_sharing.h).
constexpr int kDbLockExclusive = 2;

enum class DbLockAttempt { kTaken, kBusy, kUnsupported };

// One try at the lock of the mode on the open file, or at letting it go (mode 0); a held lock
// is converted without a wait.
DbLockAttempt TryFileLock(int fd, int mode);

// Takes the lock of the mode on a file that only this program knows yet, before it is renamed
// over a table, so that the lock goes with it. False when another program has it.
bool LockNewFile(std::FILE* stream, int mode);
