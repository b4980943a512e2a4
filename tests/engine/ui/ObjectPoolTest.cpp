/*
 * Tests a pool that hands out list rows and takes them back for reuse. get() returns a parked row
 * if there is one and calls the factory otherwise, then places the row last under the given
 * parent. Released rows are switched off and moved out of the list, while size() counts parked and
 * active rows together.
 */
#include "engine/ui/ObjectPool.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace engine;

namespace {

class UiObjectPool : public ::testing::Test {
protected:
    UiObjectPool() {
        // built both numbers the rows and counts factory calls, so a reused row keeps its name and
        // leaves the count alone.
        pool.setFactory([this](Handle<GameObject> parent) {
            auto row = GameObject::create("Row" + std::to_string(built++), parent);
            row->addComponent<Text>();
            return row;
        });
    }

    // Names of the active children of the list, in sibling order.
    std::vector<std::string> shown() const {
        std::vector<std::string> names;
        for (std::size_t i = 0; i < list->childCount(); ++i)
            if (list->child(i)->activeSelf()) names.push_back(list->child(i)->name());
        return names;
    }

    // The engine must come first, since the list and pool are created in it.
    Engine engine;
    Handle<GameObject> list = GameObject::create("List");
    ObjectPool& pool = GameObject::create("Pool")->addComponent<ObjectPool>();
    int built = 0;
};

} // namespace

TEST_F(UiObjectPool, ReusesParkedRowsInOrder) {
    for (int i = 0; i < 3; ++i) pool.get(list);
    EXPECT_EQ(shown(), (std::vector<std::string>{"Row0", "Row1", "Row2"}));

    pool.releaseAll();
    EXPECT_EQ(list->childCount(), 0u); // parked rows leave the list
    EXPECT_EQ(pool.size(), 3u);
    EXPECT_EQ(pool.activeCount(), 0u);

    // Parked rows come back in the order they were released, so Row0 is first again.
    auto a = pool.get(list);
    auto b = pool.get(list);
    EXPECT_EQ(shown(), (std::vector<std::string>{"Row0", "Row1"}));
    EXPECT_TRUE(a->activeSelf());
    EXPECT_EQ(built, 3);

    pool.get(list);
    pool.get(list); // the fourth needs a new row
    EXPECT_EQ(shown(), (std::vector<std::string>{"Row0", "Row1", "Row2", "Row3"}));
    EXPECT_EQ(pool.size(), 4u);
    EXPECT_EQ(built, 4);

    // Releasing one from the middle and taking it back puts it at the end.
    EXPECT_TRUE(pool.release(b));
    EXPECT_FALSE(b->activeSelf());
    // Row1 is the only parked row, so it is reused and joins after Row3.
    pool.get(list);
    EXPECT_EQ(shown(), (std::vector<std::string>{"Row0", "Row2", "Row3", "Row1"}));
}

TEST_F(UiObjectPool, EmptiesAContainerAndLeavesForeignObjects) {
    for (int i = 0; i < 3; ++i) pool.get(list);
    auto header = GameObject::create("Header", list);
    // The pool did not make the header, so it refuses it and leaves it in place.
    EXPECT_FALSE(pool.release(header));

    pool.releaseChildren(list);
    EXPECT_EQ(shown(), std::vector<std::string>{"Header"});
    EXPECT_EQ(pool.activeCount(), 0u);

    // A destroyed row is forgotten, not handed out again.
    auto row = pool.get(list);
    // This is Row0, the first one parked. Destroying it drops the pool from three rows to two, so
    // the next two calls return Row1 and Row2.
    GameObject::destroyImmediate(row);
    EXPECT_EQ(pool.size(), 2u);
    pool.get(list);
    pool.get(list);
    EXPECT_EQ(shown(), (std::vector<std::string>{"Header", "Row1", "Row2"}));
}
