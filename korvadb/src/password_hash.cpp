/*
 * Hashes and checks secrets with OpenSSL's PBKDF2-HMAC-SHA256. hashPassword draws a 16-byte salt
 * from RAND_bytes, derives a 32-byte key with 100000 iterations and stores salt and key as
 * lowercase hex next to the algorithm name and the count. verifyPassword takes the iteration count
 * and output length from the stored record, so records written with other counts or lengths still
 * check. Malformed records are turned away before any derivation runs.
 */
#include "password_hash.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <stdexcept>
#include <vector>

namespace korva::korvadb::detail {

namespace {

// Must equal the stored algorithm field exactly, or verifyPassword rejects the record.
constexpr const char* kAlgorithm = "PBKDF2-SHA256";
constexpr int kIterations = 100000;
constexpr int kSaltBytes = 16;
constexpr int kHashBytes = 32;

// Each byte becomes two lowercase digits, high nibble first; for example 0x3f becomes "3f" and
// {0x00, 0xa0} becomes "00a0".
std::string toHex(const std::vector<unsigned char>& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (unsigned char b : bytes) {
        hex.push_back(digits[b >> 4]);
        hex.push_back(digits[b & 0x0f]);
    }
    return hex;
}

// Accepts either case and fails on an odd length or any non-hex character; bytes is cleared first
// and may hold a partial result after a failure. An empty string succeeds with no bytes.
bool fromHex(const std::string& hex, std::vector<unsigned char>& bytes) {
    if (hex.size() % 2 != 0) {
        return false;
    }
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    bytes.clear();
    // Steps two characters at a time; the odd-length check above keeps hex[i + 1] in range.
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int hi = nibble(hex[i]);
        const int lo = nibble(hex[i + 1]);
        if (hi < 0 || lo < 0) {
            return false;
        }
        bytes.push_back(static_cast<unsigned char>(hi * 16 + lo));
    }
    return true;
}

// Throws instead of returning a partial key, because a silently bad key would make hash and verify
// disagree; the sizes are narrowed to int as the OpenSSL call requires.
std::vector<unsigned char> derive(const std::string& password, const std::vector<unsigned char>& salt,
                                  int iterations, std::size_t length) {
    std::vector<unsigned char> out(length);
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(),
                          static_cast<int>(salt.size()), iterations, EVP_sha256(),
                          static_cast<int>(out.size()), out.data()) != 1) {
        throw std::runtime_error("PBKDF2 failed");
    }
    return out;
}

}  // namespace

PasswordHash hashPassword(const std::string& password) {
    std::vector<unsigned char> salt(kSaltBytes);
    // A failed random source throws rather than hashing with an unfilled salt.
    if (RAND_bytes(salt.data(), static_cast<int>(salt.size())) != 1) {
        throw std::runtime_error("no random source for the password salt");
    }
    PasswordHash result;
    result.algorithm = kAlgorithm;
    result.iterations = kIterations;
    result.saltHex = toHex(salt);
    result.hashHex = toHex(derive(password, salt, kIterations, kHashBytes));
    return result;
}

bool verifyPassword(const std::string& password, const PasswordHash& stored) {
    std::vector<unsigned char> salt;
    std::vector<unsigned char> expected;
    // An empty stored hash is rejected here, otherwise a zero-length comparison below would match
    // any password; an empty salt is still accepted.
    if (stored.algorithm != kAlgorithm || stored.iterations < 1 || !fromHex(stored.saltHex, salt) ||
        !fromHex(stored.hashHex, expected) || expected.empty()) {
        return false;
    }
    // Derives exactly as many bytes as the record holds, so the comparison length comes from the
    // stored hash, not from kHashBytes.
    const std::vector<unsigned char> actual = derive(password, salt, stored.iterations, expected.size());
    return CRYPTO_memcmp(actual.data(), expected.data(), expected.size()) == 0;
}

}  // namespace korva::korvadb::detail
