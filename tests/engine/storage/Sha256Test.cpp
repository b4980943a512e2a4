/*
 * Compares Sha256 digests with published test values, both through the one-call hex() and through
 * update() and finish() on one object.
 */
#include "engine/storage/Sha256.h"

#include <gtest/gtest.h>

#include <string>

namespace engine {
namespace {

TEST(Sha256, KnownVectors) {
    struct Case {
        std::string input;
        const char* hex;
    };
    // The 56-byte input leaves no room for the padding and length in its 64-byte block, so a
    // second block is needed.
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string("\0\xff", 2), "06eb7d6a69ee19e5fbdf749018d3d2abfa04bcbd1365db312eb86dc7169389b8"},
    };
    for (const Case& c : cases) EXPECT_EQ(Sha256::hex(c.input), c.hex) << "input size " << c.input.size();
}

TEST(Sha256, MillionAInPiecesThenStartsOver) {
    Sha256 sha;
    const std::string chunk(1000, 'a');
    // 1000 is not a multiple of 64, so each call leaves bytes that must carry over to the next.
    for (int i = 0; i < 1000; ++i) sha.update(chunk);
    EXPECT_EQ(Sha256::toHex(sha.finish()), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
    // finish() starts a new digest.
    sha.update("abc");
    EXPECT_EQ(Sha256::toHex(sha.finish()), Sha256::hex("abc"));
}

} // namespace
} // namespace engine
