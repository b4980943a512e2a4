/*
 * Checks the bounds of random draws and that equal seeds give equal sequences, for the shared
 * Random functions and for separate Rng objects. Random has one state for all callers, which
 * constructing an Engine also seeds, so each test that draws from it seeds it first.
 */
#include "engine/core/Random.h"
#include "engine/core/Engine.h"
#include "engine/core/Rng.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

using namespace engine;

TEST(CoreRandom, IntRangeExcludesUpperBound) {
    struct Case {
        int min, max;
        std::set<int> expect;
    };
    const Case cases[] = {
        {0, 2, {0, 1}}, {-2, 1, {-2, -1, 0}}, {5, 6, {5}}, {3, 3, {3}}, // empty range gives min
    };
    Random::seed(7);
    for (const Case& tc : cases) {
        std::set<int> seen;
        // With at most three possible values, 2000 draws make a missing one practically
        // impossible, so the set shows both strays and gaps.
        for (int i = 0; i < 2000; ++i) seen.insert(Random::range(tc.min, tc.max));
        EXPECT_EQ(seen, tc.expect) << tc.min << ".." << tc.max;
    }
}

TEST(CoreRandom, FloatRangeStaysInsideInclusiveBounds) {
    Rng rng(3);
    for (int i = 0; i < 5000; ++i) {
        float f = rng.range(-1.5f, 2.5f);
        ASSERT_GE(f, -1.5f);
        ASSERT_LE(f, 2.5f);
    }
    // The extreme raw values must land exactly on the bounds, which random draws would hardly ever
    // hit.
    EXPECT_EQ(Rng::mapFloat(0xffffffffu, -1.5f, 2.5f), 2.5f);
    EXPECT_EQ(Rng::mapFloat(0, -1.5f, 2.5f), -1.5f);
}

TEST(CoreRandom, SeedingRepeatsTheSequence) {
    auto draw = [] {
        std::vector<int> v;
        for (int i = 0; i < 20; ++i) v.push_back(Random::range(0, 1000));
        return v;
    };
    std::vector<int> first, second, viaEngine;
    Random::seed(42);
    first = draw();
    Random::seed(42);
    second = draw();
    {
        Engine::Options options;
        options.seed = 42;
        Engine engine(options);
        // Equal to first only if constructing the engine seeds Random and draws nothing from it
        // afterwards.
        viaEngine = draw();
    }
    EXPECT_EQ(first, second);
    EXPECT_EQ(first, viaEngine);
    Random::seed(43);
    EXPECT_NE(draw(), first);

    Rng a(9), b(9);
    std::vector<int> xs{1, 2, 3, 4, 5, 6, 7, 8}, ys = xs;
    a.shuffle(xs.begin(), xs.end());
    b.shuffle(ys.begin(), ys.end());
    EXPECT_EQ(xs, ys);
}
