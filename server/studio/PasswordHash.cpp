/*
 * Turns console passwords into storable text and checks them later. make() draws a salt, runs
 * derive() and joins scheme, iteration count, salt and digest with "$"; verify() splits such text,
 * reruns derive() with the stored salt and count, and compares the digests. Both directions share
 * the hex helpers, so what toHex() writes must stay readable by fromHex().
 */
#include "server/studio/PasswordHash.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <vector>

namespace server::studio {

namespace {

constexpr std::string_view kScheme = "pbkdf2-sha256";
constexpr std::size_t kSaltBytes = 16;
constexpr std::size_t kHashBytes = 32;

std::string toHex(const unsigned char* data, std::size_t n) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    out.reserve(n * 2);
    for (std::size_t i = 0; i < n; ++i) {
        out.push_back(digits[data[i] >> 4]);
        out.push_back(digits[data[i] & 15]);
    }
    return out;
}

// Reads the lowercase form toHex() writes. Uppercase digits, an odd length or empty text give
// nullopt, which verify() answers with false.
std::optional<std::vector<unsigned char>> fromHex(std::string_view text) {
    if (text.size() % 2 != 0 || text.empty()) return std::nullopt;
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    std::vector<unsigned char> out;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        int hi = nibble(text[i]), lo = nibble(text[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        // "7f" gives 7 * 16 + 15 = 127.
        out.push_back(static_cast<unsigned char>(hi * 16 + lo));
    }
    return out;
}

std::vector<unsigned char> derive(std::string_view password, const std::vector<unsigned char>& salt, int iterations,
                                  std::size_t bytes) {
    std::vector<unsigned char> out(bytes);
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(), static_cast<int>(salt.size()),
                          iterations, EVP_sha256(), static_cast<int>(bytes), out.data()) != 1)
        throw std::runtime_error("password hashing failed");
    return out;
}

} // namespace

std::string PasswordHash::randomHex(std::size_t bytes) {
    std::vector<unsigned char> buf(bytes);
    if (RAND_bytes(buf.data(), static_cast<int>(buf.size())) != 1) throw std::runtime_error("no random bytes");
    return toHex(buf.data(), buf.size());
}

std::string PasswordHash::make(std::string_view password, int iterations) {
    std::vector<unsigned char> salt(kSaltBytes);
    if (RAND_bytes(salt.data(), static_cast<int>(salt.size())) != 1) throw std::runtime_error("no random bytes for a salt");
    auto hash = derive(password, salt, iterations, kHashBytes);
    return std::string(kScheme) + "$" + std::to_string(iterations) + "$" + toHex(salt.data(), salt.size()) + "$" +
           toHex(hash.data(), hash.size());
}

bool PasswordHash::verify(std::string_view password, std::string_view stored) {
    // Tested before any hashing, so an overlong input costs no key derivation.
    if (password.size() > kMaxLength) return false;
    // scheme$iterations$salt$hash
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    // The loop runs one step past the last character, because the final part has no "$" after it:
    // "a$b" gives "a" and "b", and empty text gives one empty part.
    for (std::size_t i = 0; i <= stored.size(); ++i)
        if (i == stored.size() || stored[i] == '$') {
            parts.push_back(stored.substr(start, i - start));
            start = i + 1;
        }
    if (parts.size() != 4 || parts[0] != kScheme) return false;
    std::string iterText(parts[1]);
    char* end = nullptr;
    long iterations = std::strtol(iterText.c_str(), &end, 10);
    // The upper bound keeps the later cast to int in range and limits the work one stored value
    // can demand.
    if (iterText.empty() || *end != '\0' || iterations < kMinIterations || iterations > 100000000) return false;
    auto salt = fromHex(parts[2]);
    auto expected = fromHex(parts[3]);
    // A very short digest would be matched by many passwords, so fewer than 16 bytes are refused.
    if (!salt || !expected || expected->size() < 16) return false;
    auto actual = derive(password, *salt, static_cast<int>(iterations), expected->size());
    // derive() was asked for expected->size() bytes, so both buffers have the length compared
    // here.
    return CRYPTO_memcmp(actual.data(), expected->data(), actual.size()) == 0;
}

std::string PasswordHash::weakness(std::string_view password) {
    if (password.size() < kMinLength) return "a console password needs at least " + std::to_string(kMinLength) + " characters";
    if (password.size() > kMaxLength) return "a console password has at most " + std::to_string(kMaxLength) + " characters";
    for (unsigned char c : password)
        if (c < 0x20 || c == 0x7f) return "a console password cannot hold control characters";
    return "";
}

} // namespace server::studio
