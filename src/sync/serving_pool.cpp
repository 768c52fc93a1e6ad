/*
 * Runs sync request jobs on worker threads that share one mutex-guarded job queue. enqueue starts
 * a new thread when the queued jobs outnumber the idle threads and the limit allows. A thread
 * beyond the kept count exits after idle_end passes without work. A finished thread cannot join
 * itself, so it hands its std::thread to m_ended, and the next enqueue or shutdown joins it.
 */
#include "sync/serving_pool.h"

#include <algorithm>

ServingPool::ServingPool(size_t kept_threads, size_t most_threads,
                         std::chrono::milliseconds idle_end)
    : m_kept(kept_threads), m_most(std::max(kept_threads, most_threads)), m_idle_end(idle_end) {}

ServingPool::~ServingPool() {
    shutdown();
}

bool ServingPool::enqueue(std::function<void()> job) {
    join_ended();
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_stopping) return false;
    m_jobs.push_back(std::move(job));
    // Example: with 2 idle threads and 3 queued jobs, a new thread starts if m_threads is below
    // m_most. Otherwise one waiting thread is woken.
    if (m_jobs.size() > m_idle && m_threads < m_most) {
        ++m_threads;
        // The new thread waits for this lock before it reads its own entry.
        const auto self = m_workers.emplace(m_workers.end());
        *self = std::thread([this, self] { work(self); });
    } else {
        m_work_ready.notify_one();
    }
    return true;
}

void ServingPool::work(std::list<std::thread>::iterator self) {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        if (m_jobs.empty()) {
            // Stopping ends the loop only once the queue is empty, so queued jobs still run.
            if (m_stopping) break;
            ++m_idle;
            const bool woken = m_work_ready.wait_for(
                lock, m_idle_end, [this] { return m_stopping || !m_jobs.empty(); });
            --m_idle;
            // woken is false only on a timeout with nothing to do. Kept threads loop again, and
            // only threads above m_kept leave.
            if (!woken && m_threads > m_kept) break;
            continue;
        }
        std::function<void()> job = std::move(m_jobs.front());
        m_jobs.pop_front();
        lock.unlock();
        job();
        job = nullptr;  // what the job holds goes before the thread counts as done
        lock.lock();
    }
    // Runs with the lock held. The lock is released only when work returns, so the join must not
    // happen under the mutex.
    m_ended.push_back(std::move(*self));
    m_workers.erase(self);
    --m_threads;
    m_thread_ended.notify_all();
}

void ServingPool::join_ended() {
    std::vector<std::thread> ended;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ended.swap(m_ended);
    }
    // Joins outside the lock. An ended thread still needs to release the mutex as it returns, and
    // joining under the lock would deadlock.
    for (std::thread& thread : ended) thread.join();
}

void ServingPool::shutdown() {
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_stopping = true;
        m_work_ready.notify_all();
        // Waits until every worker has left its loop. join_ended then waits for their clean-up to
        // finish.
        m_thread_ended.wait(lock, [this] { return m_threads == 0; });
    }
    join_ended();
}

size_t ServingPool::thread_count() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_threads;
}
