#pragma once
// SHA-256 digests (OpenSSL libcrypto), fed in pieces or all at once.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace engine {

class Sha256 {
public:
    using Digest = std::array<uint8_t, 32>;

    Sha256();
    ~Sha256();
    Sha256(Sha256&&) noexcept;
    Sha256& operator=(Sha256&&) noexcept;
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    /// Adds more data to the running digest.
    void update(std::string_view data);
    /// The digest of everything added so far; starts over afterwards.
    Digest finish();

    /// Digest of `data` in one go.
    static Digest digest(std::string_view data);
    /// Lowercase hex digest of `data`.
    static std::string hex(std::string_view data);
    /// Lowercase hex text of a digest.
    static std::string toHex(const Digest& digest);

private:
    struct Context;
    std::unique_ptr<Context> context_;
};

} // namespace engine
