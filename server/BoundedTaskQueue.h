#pragma once
// The HTTP server's worker pool with a bounded queue. Connections beyond the queue go to a small
// rejecting lane whose thread answers 503 at once, so an overload costs a few bytes per
// connection instead of an ever-growing queue. When even that lane is full, the accept thread
// waits: the kernel's backlog then pushes back on clients.

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace server {

class BoundedTaskQueue : public httplib::TaskQueue {
public:
    /// A connection that waited longer than `maxWait` for a worker is answered 503 by that worker
    /// instead of served: its client has most likely given up, and the ones behind it have not.
    BoundedTaskQueue(std::size_t workers, std::size_t capacity, std::size_t rejectCapacity = 256,
                     std::chrono::milliseconds maxWait = std::chrono::milliseconds::max());
    ~BoundedTaskQueue() override;

    void enqueue(std::function<void()> fn) override;
    void shutdown() override;
    /// Queues a job behind the waiting ones if there is room and the queue is not stopping;
    /// never to the overflow lane.
    bool requeue(std::function<void()> fn);

    /// True on the thread that is answering overflow connections.
    static bool rejecting();
    /// Connections waiting for a worker now.
    std::size_t waiting();
    /// Connections handed to the rejecting lane so far.
    std::size_t rejectedCount() const { return rejected_.load(); }

private:
    void work(bool rejector);

    std::size_t capacity_;
    std::size_t rejectCapacity_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::condition_variable space_;
    struct Job {
        std::function<void()> fn;
        std::chrono::steady_clock::time_point queued;
    };
    std::chrono::steady_clock::duration maxWait_;
    std::deque<Job> jobs_;
    std::deque<Job> rejects_;
    std::vector<std::thread> threads_;
    std::atomic<std::size_t> rejected_{0};
    std::size_t idle_ = 0; // workers waiting for a job
    bool stopping_ = false;
    bool joined_ = false;
};

} // namespace server
