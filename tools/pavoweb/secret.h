// Secrets of the web server: passcodes and passwords kept only as libsodium's crypto_pwhash
// strings (Argon2id, "$argon2id$v=19$m=...,t=...,p=1$SALT$HASH", salt and limits inside), and
// random tokens for session cookies and forms.
#pragma once
#include <string>
#include <string_view>

namespace pavoweb {

// Starts libsodium; false when it cannot (no random source). Call before anything below.
bool StartSecrets();

// The hash string of a secret (interactive limits: about 64 MiB and a fraction of a second).
// Throws std::runtime_error when the memory cannot be had.
std::string HashSecret(std::string_view secret);

// Whether the secret is the one of the hash string; false for a string that is no hash.
bool SecretMatches(const std::string& hash, std::string_view secret);

// Whether the text is a hash string of HashSecret (a passcode cell already stored hashed).
bool LooksHashed(std::string_view text);

// 32 random bytes as 64 lower-case hex digits.
std::string RandomToken();

// A digest of a token (BLAKE2b, 32 bytes), under which it is looked up.
std::string TokenDigest(std::string_view token);

}  // namespace pavoweb
