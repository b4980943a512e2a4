/*
 * Pins down how Event treats its subscriber list when there are no handlers, when a handler
 * changes the list during a raise, and when several handlers share the arguments. A removal takes
 * effect within the running raise, while a handler added during a raise first runs in the next
 * one.
 */
#include "engine/core/Event.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using engine::Event;

TEST(CoreEvent, RaiseWithoutSubscribersDoesNothing) {
    Event<> e;
    EXPECT_FALSE(e.hasSubscribers());
    e.raise();
    EXPECT_EQ(e.count(), 0u);
}

// Handlers that change the subscriber list while the event is raised.
TEST(CoreEvent, SubscribersChangeDuringRaise) {
    struct Case {
        const char* name;
        std::vector<std::string> firstRaise;
        std::vector<std::string> secondRaise;
    };
    // Handlers a, b, c in order; `a` acts per case.
    const Case cases[] = {
        {"a removes itself", {"a", "b", "c"}, {"b", "c"}},
        {"a removes b", {"a", "c"}, {"a", "c"}},
        {"a removes all of owner", {"a"}, {}},
        {"a adds d", {"a", "b", "c"}, {"a", "b", "c", "d"}},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        Event<int> e;
        std::vector<std::string> calls;
        int owner = 0;
        // Declared ahead of subscribe because the handler captures them by reference. It reads
        // them during a raise, when both hold their real ids.
        Event<int>::Id a = 0, b = 0;
        std::string mode = tc.name;
        a = e.subscribe(
            [&](int) {
                calls.push_back("a");
                if (mode == "a removes itself") e.unsubscribe(a);
                if (mode == "a removes b") e.unsubscribe(b);
                // The three handlers share this owner, so the call drops a, b and c while a is
                // still running.
                if (mode == "a removes all of owner") e.unsubscribeAll(&owner);
                // This subscribes on each raise. The second raise therefore adds another d, but
                // expects one "d", from the handler added in the first.
                if (mode == "a adds d") e.subscribe([&](int) { calls.push_back("d"); });
            },
            &owner);
        b = e.subscribe([&](int) { calls.push_back("b"); }, &owner);
        e.subscribe([&](int) { calls.push_back("c"); }, &owner);

        e.raise(1);
        EXPECT_EQ(calls, tc.firstRaise);
        calls.clear();
        e.raise(2);
        EXPECT_EQ(calls, tc.secondRaise);
    }
}

TEST(CoreEvent, ArgumentsReachEveryHandler) {
    Event<const std::string&, int> e;
    std::string seen;
    e.subscribe([&](const std::string& s, int n) { seen += s + std::to_string(n); });
    e.subscribe([&](const std::string& s, int n) { seen += s + std::to_string(n * 2); });
    e.raise("x", 3);
    EXPECT_EQ(seen, "x3x6");
    e.clear();
    EXPECT_FALSE(e.hasSubscribers());
}
