// The serving threads: more start while all are busy, the extra ones end when idle, and a
// shutdown finishes what was queued.

#include "sync/serving_pool.h"

#include <QtTest>
#include <atomic>
#include <condition_variable>
#include <mutex>

namespace {
// Jobs that hold their thread until released.
class Gate {
public:
    void wait() {
        std::unique_lock<std::mutex> lock(m_mutex);
        ++m_waiting;
        m_open_changed.wait(lock, [this] { return m_open; });
        --m_waiting;
    }
    void open() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_open_changed.notify_all();
    }
    int waiting() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_waiting;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_open_changed;
    bool m_open = false;
    int m_waiting = 0;
};
}  // namespace

class TstServingPool : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void busy_threads_make_room_up_to_the_limit_and_extra_ones_end_when_idle() {
        ServingPool pool(2, 4, std::chrono::milliseconds(50));
        Gate gate;
        std::atomic<int> done{0};
        for (int i = 0; i < 5; ++i)
            QVERIFY(pool.enqueue([&] {
                gate.wait();
                ++done;
            }));
        // Four run at once; the fifth waits for a thread instead of a fifth thread starting.
        QTRY_COMPARE_WITH_TIMEOUT(gate.waiting(), 4, 10000);
        QCOMPARE(pool.thread_count(), size_t(4));
        gate.open();
        QTRY_COMPARE_WITH_TIMEOUT(done.load(), 5, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(pool.thread_count(), size_t(2), 10000);
        // The kept threads still serve.
        QVERIFY(pool.enqueue([&] { ++done; }));
        QTRY_COMPARE_WITH_TIMEOUT(done.load(), 6, 10000);
    }

    void shutdown_finishes_queued_jobs_and_refuses_new_ones() {
        ServingPool pool(1, 1, std::chrono::seconds(30));
        Gate gate;
        std::atomic<int> done{0};
        QVERIFY(pool.enqueue([&] { gate.wait(); }));
        for (int i = 0; i < 3; ++i) QVERIFY(pool.enqueue([&] { ++done; }));
        QTRY_COMPARE_WITH_TIMEOUT(gate.waiting(), 1, 10000);
        std::thread opener([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            gate.open();
        });
        pool.shutdown();
        opener.join();
        QCOMPARE(done.load(), 3);
        QCOMPARE(pool.thread_count(), size_t(0));
        QVERIFY(!pool.enqueue([&] { ++done; }));
    }
};

QTEST_GUILESS_MAIN(TstServingPool)
#include "tst_serving_pool.moc"
