#pragma once
// Salted password hashes: PBKDF2-HMAC-SHA256 with a random salt per secret.
#include <string>

namespace korva::korvadb::detail {

struct PasswordHash {
    std::string algorithm;  // "PBKDF2-SHA256"
    int iterations = 0;
    std::string saltHex;
    std::string hashHex;
};

// Hashes a new secret with a fresh random salt.
PasswordHash hashPassword(const std::string& password);

// True when `password` matches `stored`; compares in constant time. An unknown algorithm or a
// malformed record never matches.
bool verifyPassword(const std::string& password, const PasswordHash& stored);

}  // namespace korva::korvadb::detail
