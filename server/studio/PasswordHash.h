#pragma once
// Console passwords, kept only as PBKDF2-HMAC-SHA256 hashes with a random salt:
// "pbkdf2-sha256$ITERATIONS$SALT_HEX$HASH_HEX". The iteration count is stored with each hash, so
// raising kIterations later leaves older hashes readable.

#include <string>
#include <string_view>

namespace server::studio {

class PasswordHash {
public:
    static constexpr int kIterations = 600000;
    static constexpr int kMinIterations = 1000;   // below this a stored hash is refused as damaged
    static constexpr std::size_t kMinLength = 12; // characters of a new password
    static constexpr std::size_t kMaxLength = 256;

    /// A new hash of `password` with a fresh salt. Throws std::runtime_error when the system has
    /// no random bytes.
    static std::string make(std::string_view password, int iterations = kIterations);
    /// True when `password` matches `stored`; false for a wrong password or a malformed hash.
    /// The comparison takes the same time wherever the digests differ.
    static bool verify(std::string_view password, std::string_view stored);
    /// Why `password` cannot be a console password, or "" when it can.
    static std::string weakness(std::string_view password);
    /// Random bytes as lowercase hex (session and form tokens).
    static std::string randomHex(std::size_t bytes);
};

} // namespace server::studio
