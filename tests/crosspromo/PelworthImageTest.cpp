// Creative pictures are sized from their header before any pixel memory is taken.

#include <gtest/gtest.h>

#include "crosspromo/PelworthImage.h"
#include "engine/storage/Files.h"

namespace crosspromo::test {
namespace {

// A PNG keeps its width in bytes 16 to 19 and its height in 20 to 23, highest byte first: 5000 is
// 0x1388 and becomes 00 00 13 88. The header's checksum is left as it was, and the input must hold
// at least 24 bytes.
std::string withSize(std::string png, uint32_t w, uint32_t h) {
    for (int i = 0; i < 4; ++i) {
        png[16 + i] = static_cast<char>((w >> (24 - 8 * i)) & 0xff);
        png[20 + i] = static_cast<char>((h >> (24 - 8 * i)) & 0xff);
    }
    return png;
}

TEST(PelworthImageTest, PicturesBeyondTheLimitOrNoPicturesAtAllAreRefusedWithAReason) {
    const std::string icon = engine::readFile(HR_DEMO_CREATIVES "/101/icon.png").value_or("");
    // An unreadable file becomes an empty string and stops here, before withSize writes at fixed
    // offsets into it.
    ASSERT_FALSE(icon.empty());
    const struct {
        const char* what;
        std::string bytes;
        const char* reason; // nullptr: decodes
    } cases[] = {
        {"the demo icon", icon, nullptr},
        {"claims 5000 x 5000", withSize(icon, 5000, 5000), "beyond 4096 x 4096"},
        {"claims 4097 x 1", withSize(icon, 4097, 1), "beyond"},
        {"claims 0 x 10", withSize(icon, 0, 10), ""}, // refused, whatever the reader says
        {"text", "GIF89a not really", "not a PNG or JPEG"},
        {"empty", "", "empty file"},
        {"cut after the header", icon.substr(0, 40), "unreadable"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string why;
        auto tex = PelworthImage::Decode(c.bytes, 4096, "x", &why);
        if (!c.reason) {
            ASSERT_TRUE(tex) << why;
            EXPECT_EQ(tex->width, 256);
            continue;
        }
        EXPECT_FALSE(tex);
        EXPECT_FALSE(why.empty());
        // An empty reason is found in any text, so that case is content with a refusal and some
        // explanation; the others must name their cause.
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    }
}

} // namespace
} // namespace crosspromo::test
