/*
 * Computes SHA-256 through an OpenSSL context held by pointer in Context, so the EVP types stay
 * out of the class's interface. update() feeds bytes in; finish() reads the result and restarts
 * the context, so one object can hash several inputs in turn. If an OpenSSL step fails, finish()
 * logs it and returns 32 zero bytes.
 */
#include "engine/storage/Sha256.h"

#include "engine/core/Log.h"

#include <openssl/evp.h>

namespace engine {

struct Sha256::Context {
    EVP_MD_CTX* ctx = nullptr;
    // Cleared by a failed start or update; update() then ignores data until restart() sets it
    // anew.
    bool ok = false;

    Context() : ctx(EVP_MD_CTX_new()) { restart(); }
    ~Context() { EVP_MD_CTX_free(ctx); }
    void restart() {
        ok = ctx && EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr) == 1;
        if (!ok) Log::error("SHA-256: cannot start a digest");
    }
};

Sha256::Sha256() : context_(std::make_unique<Context>()) {}
Sha256::~Sha256() = default;
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;

void Sha256::update(std::string_view data) {
    // Moving from an object leaves context_ null; a fresh context makes it usable again.
    if (!context_) context_ = std::make_unique<Context>();
    if (context_->ok && !data.empty()) context_->ok = EVP_DigestUpdate(context_->ctx, data.data(), data.size()) == 1;
}

Sha256::Digest Sha256::finish() {
    if (!context_) context_ = std::make_unique<Context>();
    Digest out{};
    unsigned length = 0;
    if (!context_->ok || EVP_DigestFinal_ex(context_->ctx, out.data(), &length) != 1 || length != out.size()) {
        Log::error("SHA-256: digest failed");
        out.fill(0);
    }
    context_->restart();
    return out;
}

Sha256::Digest Sha256::digest(std::string_view data) {
    Sha256 sha;
    sha.update(data);
    return sha.finish();
}

std::string Sha256::hex(std::string_view data) { return toHex(digest(data)); }

std::string Sha256::toHex(const Digest& digest) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out(digest.size() * 2, '0');
    for (std::size_t i = 0; i < digest.size(); ++i) {
        out[2 * i] = digits[digest[i] >> 4];
        out[2 * i + 1] = digits[digest[i] & 15];
    }
    return out;
}

} // namespace engine
