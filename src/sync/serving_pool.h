#pragma once
// The threads that serve sync requests: a few kept, more started while every thread is busy (a
// slow peer holds its thread until its deadline, and heartbeats must not queue behind it), up to
// a limit; a thread beyond the kept ones ends after a while without work.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

class ServingPool {
public:
    ServingPool(size_t kept_threads, size_t most_threads, std::chrono::milliseconds idle_end);
    ~ServingPool();
    ServingPool(const ServingPool&) = delete;
    ServingPool& operator=(const ServingPool&) = delete;

    // Runs JOB on a free thread, a new one while fewer than MOST_THREADS run, or else the first
    // thread to come free. False when the pool is shutting down.
    bool enqueue(std::function<void()> job);
    // Runs the jobs already queued, then waits until every thread has ended.
    void shutdown();
    // Threads running now (tests).
    size_t thread_count() const;

private:
    void work(std::list<std::thread>::iterator self);
    void join_ended();

    const size_t m_kept;
    const size_t m_most;
    const std::chrono::milliseconds m_idle_end;
    mutable std::mutex m_mutex;
    std::condition_variable m_work_ready;
    std::condition_variable m_thread_ended;
    std::deque<std::function<void()>> m_jobs;
    std::list<std::thread> m_workers;
    // Threads that have left their loop, joined by the next enqueue or the shutdown, so that a
    // thread's own clean-up (its database connection) is over when shutdown returns.
    std::vector<std::thread> m_ended;
    size_t m_threads = 0;
    size_t m_idle = 0;
    bool m_stopping = false;
};
