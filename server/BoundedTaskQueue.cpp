/*
 * Runs queued jobs on a fixed set of threads fed by two deques under one mutex: one for the
 * workers, one for a single rejecting thread. A thread-local flag, set around each job, tells the
 * job through rejecting() whether to serve or refuse. Shutdown lets the threads drain both deques
 * before joining them.
 */
#include "server/BoundedTaskQueue.h"
#include <algorithm>
#include <cstdio>

namespace server {

namespace {
thread_local bool tlRejecting = false;
} // namespace

// A wait of a year or more becomes the clock's maximum, because converting milliseconds::max() to
// the clock's finer unit would overflow.
BoundedTaskQueue::BoundedTaskQueue(std::size_t workers, std::size_t capacity, std::size_t rejectCapacity,
                                   std::chrono::milliseconds maxWait)
    : capacity_(capacity), rejectCapacity_(rejectCapacity),
      maxWait_(maxWait >= std::chrono::hours(24 * 365)
                   ? std::chrono::steady_clock::duration::max()
                   : std::chrono::duration_cast<std::chrono::steady_clock::duration>(maxWait)) {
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
        jobs_.push_back({std::move(fn), std::chrono::steady_clock::now()});
    } else {
        space_.wait(lock, [&] { return rejects_.size() < rejectCapacity_ || stopping_; });
        rejects_.push_back({std::move(fn), {}});
        ++rejected_;
    }
    lock.unlock();
    // Workers and the rejecting thread sleep on the same condition, so waking just one could pick
    // the thread whose queue is still empty.
    ready_.notify_all();
}

bool BoundedTaskQueue::requeue(std::function<void()> fn) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_ || jobs_.size() >= std::max<std::size_t>(capacity_, 1)) return false;
        jobs_.push_back({std::move(fn), std::chrono::steady_clock::now()});
    }
    ready_.notify_all();
    return true;
}

void BoundedTaskQueue::shutdown() {
    {
        std::lock_guard lock(mutex_);
        if (joined_) return;
        stopping_ = true;
        // The destructor calls shutdown() again after an explicit one; this flag keeps the threads
        // from being joined twice.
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
        Job job;
        {
            std::unique_lock lock(mutex_);
            if (!rejector) ++idle_;
            ready_.wait(lock, [&] { return !queue.empty() || stopping_; });
            if (!rejector) --idle_;
            if (queue.empty()) return; // stopping, and nothing left to close
            job = std::move(queue.front());
            queue.pop_front();
        }
        if (rejector) space_.notify_one();
        const bool stale = !rejector && std::chrono::steady_clock::now() - job.queued > maxWait_;
        if (stale) {
            // The job still runs, but its thread now reports rejecting(), so the connection gets
            // the 503; the flag is put back afterwards.
            ++rejected_;
            tlRejecting = true;
        }
        job.fn();
        tlRejecting = rejector;
    }
}

} // namespace server
