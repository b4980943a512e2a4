/*
 * Checks that a Singleton lookup returns the earliest active instance, repeats that answer while
 * the instance lives, and gives null when there is no engine or no active instance.
 */
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "framework/core/Singleton.h"

namespace {

class Board : public Singleton<Board> {};

TEST(SingletonTest, FindsTheFirstActiveInstanceAndRefindsWhenItIsGone) {
    EXPECT_EQ(Board::Instance(), nullptr) << "no engine: nothing to find";
    engine::Engine engine;
    EXPECT_EQ(Board::Instance(), nullptr) << "creates nothing";

    auto hidden = engine::GameObject::create("Hidden");
    hidden->addComponent<Board>();
    // The hidden board stays until the end, so the last check also finds null with an inactive
    // instance present.
    hidden->setActive(false);
    EXPECT_EQ(Board::Instance(), nullptr) << "inactive objects are not found";

    auto first = engine::GameObject::create("First");
    Board& a = first->addComponent<Board>();
    auto second = engine::GameObject::create("Second");
    Board& b = second->addComponent<Board>();
    EXPECT_EQ(Board::Instance(), &a);
    EXPECT_EQ(Board::Instance(), &a) << "cached";

    // No frame runs between the destruction and the next lookup, so the remembered pointer must be
    // given up at once.
    engine::GameObject::destroyImmediate(first);
    EXPECT_EQ(Board::Instance(), &b) << "a destroyed cache is searched again";
    engine::GameObject::destroyImmediate(second);
    EXPECT_EQ(Board::Instance(), nullptr);
}

} // namespace
