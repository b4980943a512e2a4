#include "server/BoundedTaskQueue.h"
#include <cstdio>

namespace server {

namespace {
thread_local bool tlRejecting = false;
}

BoundedTaskQueue::BoundedTaskQueue(std::size_t workers, std::size_t capacity, std::size_t rejectCapacity)
    : capacity_(capacity), rejectCapacity_(rejectCapacity) {
    if (workers == 0) workers = 1;
    for (std::size_t i = 0; i < workers; ++i) threads_.emplace_back([this] { work(false); });
    threads_.emplace_back([this] { work(true); });
}

BoundedTaskQueue::~BoundedTaskQueue() { shutdown(); }

bool BoundedTaskQueue::rejecting() { return tlRejecting; }

std::size_t BoundedTaskQueue::waiting() {
    std::lock_guard lock(mutex_);
    return jobs_.size();
}

void BoundedTaskQueue::enqueue(std::function<void()> fn) {
    std::unique_lock lock(mutex_);
    // Idle workers take jobs at once: a queue of 0 still serves while a worker is free.
    if (jobs_.size() < capacity_ || jobs_.size() < idle_) {
        jobs_.push_back(std::move(fn));
    } else {
        space_.wait(lock, [&] { return rejects_.size() < rejectCapacity_ || stopping_; });
        rejects_.push_back(std::move(fn));
        ++rejected_;
    }
    lock.unlock();
    ready_.notify_all();
}

void BoundedTaskQueue::shutdown() {
    {
        std::lock_guard lock(mutex_);
        if (joined_) return;
        stopping_ = true;
        joined_ = true;
    }
    ready_.notify_all();
    space_.notify_all();
    for (auto& t : threads_) t.join();
}

void BoundedTaskQueue::work(bool rejector) {
    tlRejecting = rejector;
    auto& queue = rejector ? rejects_ : jobs_;
    for (;;) {
        std::function<void()> fn;
        {
            std::unique_lock lock(mutex_);
            if (!rejector) ++idle_;
            ready_.wait(lock, [&] { return !queue.empty() || stopping_; });
            if (!rejector) --idle_;
            if (queue.empty()) return; // stopping, and nothing left to close
            fn = std::move(queue.front());
            queue.pop_front();
        }
        if (rejector) space_.notify_one();
        fn();
    }
}

} // namespace server
