#pragma once
// Multicast notification (the class-level events of framework classes). Handlers may subscribe
// or unsubscribe anything, themselves included, while the event is being raised; a handler added
// during a raise is first called by the next raise.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace engine {

template <class... Args> class Event {
public:
    using Id = uint64_t;
    using Handler = std::function<void(Args...)>;

    /// Adds a handler; `owner` groups handlers for unsubscribeAll. Returns its id (never 0).
    Id subscribe(Handler fn, const void* owner = nullptr) {
        if (!fn) return 0;
        Id id = ++lastId_;
        entries_.push_back({id, owner, std::move(fn), true});
        ++live_;
        return id;
    }
    /// Removes one handler; unknown ids are ignored.
    void unsubscribe(Id id) {
        for (Entry& e : entries_)
            if (e.id == id && e.alive) kill(e);
        compact();
    }
    /// Removes every handler of `owner`.
    void unsubscribeAll(const void* owner) {
        for (Entry& e : entries_)
            if (e.owner == owner && e.alive) kill(e);
        compact();
    }
    /// Calls every handler in subscription order; nothing happens without subscribers.
    void raise(Args... args) {
        ++depth_;
        std::size_t n = entries_.size();
        for (std::size_t i = 0; i < n && i < entries_.size(); ++i) {
            if (!entries_[i].alive) continue;
            // Copy: the handler may subscribe and grow the list under us.
            Handler fn = entries_[i].fn;
            fn(args...);
        }
        --depth_;
        compact();
    }
    void operator()(Args... args) { raise(std::forward<Args>(args)...); }
    bool hasSubscribers() const { return live_ > 0; }
    /// Number of live handlers.
    std::size_t count() const { return live_; }
    /// Removes every handler.
    void clear() {
        for (Entry& e : entries_)
            if (e.alive) kill(e);
        compact();
    }

private:
    struct Entry {
        Id id;
        const void* owner;
        Handler fn;
        bool alive;
    };
    void kill(Entry& e) {
        e.alive = false;
        --live_;
    }
    void compact() {
        if (depth_ > 0) return;
        std::erase_if(entries_, [](const Entry& e) { return !e.alive; });
    }

    std::vector<Entry> entries_;
    Id lastId_ = 0;
    std::size_t live_ = 0;
    int depth_ = 0;
};

} // namespace engine
