/*
 * Checks loading of text and textures from a resource folder, and building objects from registered
 * templates. The fixture writes a small folder of good and broken files, points Resources at it,
 * and puts the old root back afterwards. Root and templates are shared by the whole process, so
 * whatever a test sets there has to be undone.
 */
#include "engine/core/Resources.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb_image_write.h>
#pragma GCC diagnostic pop

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace engine;
namespace fs = std::filesystem;

namespace {

class CoreResources : public ::testing::Test {
protected:
    CoreResources() {
        // The process id keeps test processes running at the same time out of each other's folder.
        dir = fs::temp_directory_path() / ("hr_resources_" + std::to_string(::getpid()));
        fs::create_directories(dir / "PelworthStudio/Playbase");
        fs::create_directories(dir / "Logos");
        std::ofstream(dir / "PelworthStudio/Playbase/PBSettings.json") << R"({"ProjectID":"p1"})";
        std::ofstream(dir / "notes.txt") << "plain";
        std::ofstream(dir / "Broken.png") << "not an image";
        previousRoot = Resources::root();
        Resources::setRoot(dir);
    }
    ~CoreResources() override {
        Resources::setRoot(previousRoot);
        // Runs after each test, whether or not it registered the template.
        Resources::unregisterTemplate("Prefabs/Box");
        fs::remove_all(dir);
    }

    Engine engine;
    fs::path dir, previousRoot;
};

} // namespace

TEST_F(CoreResources, DataAssetsByPath) {
    struct Case {
        const char* path;
        // nullopt means not found, which stays distinct from a file that is empty.
        std::optional<std::string> text;
    };
    const Case cases[] = {
        {"PelworthStudio/Playbase/PBSettings", R"({"ProjectID":"p1"})"},
        {"notes.txt", "plain"}, // exact file name
        {"PelworthStudio/Playbase/Missing", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& tc : cases) EXPECT_EQ(Resources::loadText(tc.path), tc.text) << tc.path;
}

TEST_F(CoreResources, TexturesDecodeOrReadAsNone) {
    // Two RGBA pixels in one row, hence a stride of 2 * 4 = 8 bytes below. The second has alpha
    // 128, so a decoder that dropped or premultiplied alpha would fail the comparison.
    const unsigned char pixels[] = {255, 0, 0, 255, 0, 255, 0, 128};
    ASSERT_TRUE(stbi_write_png((dir / "Logos/Brand.png").string().c_str(), 2, 1, 4, pixels, 8));
    std::shared_ptr<Texture> tex = Resources::loadTexture("Logos/Brand");
    ASSERT_TRUE(tex);
    EXPECT_EQ(tex->width, 2);
    EXPECT_EQ(tex->height, 1);
    EXPECT_EQ(tex->rgba, std::vector<uint8_t>(pixels, pixels + 8));
    EXPECT_EQ(Resources::loadTexture("Logos/None"), nullptr);
    // Starts after the missing file was tried, so the one warning counted belongs to the broken
    // file.
    LogCapture capture;
    EXPECT_EQ(Resources::loadTexture("Broken"), nullptr);
    EXPECT_EQ(capture.count(LogLevel::Warning), 1u);
}

TEST_F(CoreResources, TemplatesInstantiateAtPoseUnderParent) {
    // The builder sets no pose; instantiate has to place the object it returns.
    Resources::registerTemplate("Prefabs/Box", [](Handle<GameObject> parent) {
        Handle<GameObject> box = GameObject::create("Box", parent);
        GameObject::create("Lid", box);
        return box;
    });
    ASSERT_TRUE(Resources::hasTemplate("Prefabs/Box"));
    Handle<GameObject> spot = GameObject::create("Spot");
    spot->transform().setPosition({5, 0, 0});
    Handle<GameObject> box = Resources::instantiate("Prefabs/Box", {1, 2, 3}, Quat::fromEuler({0, 90, 0}), spot);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->parent(), spot);
    EXPECT_TRUE(box->find("Lid"));
    EXPECT_NEAR(box->transform().position().x, 1, 1e-4);
    // The pose given is in world space: x 1 under a parent at x 5 is 1 - 5 = -4 locally.
    EXPECT_NEAR(box->transform().localPosition().x, -4, 1e-4);
    EXPECT_NEAR(box->transform().eulerAngles().y, 90, 1e-3);

    LogCapture capture;
    // An unknown path gives an empty handle and a log line naming the path.
    EXPECT_FALSE(Resources::instantiate("Prefabs/Nope"));
    EXPECT_TRUE(capture.contains("Prefabs/Nope"));
}
