#pragma once

#include <QFuture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>
#include <optional>
#include <type_traits>

namespace lumivale::server {

// Password hashing (a tenth of a second and 64 MiB each, on purpose) on
// threads of its own, with a bounded number of hashes waiting or running:
// a flood of sign-ins is turned away at once instead of making everybody's
// sign-in wait behind it, and the event loop never waits for a hash.
class PasswordHashPool {
public:
    PasswordHashPool(int threads, int maxPending)
        : m_maxPending(maxPending)
    {
        m_pool.setMaxThreadCount(threads);
    }
    ~PasswordHashPool() { m_pool.waitForDone(); }

    // Runs work on the pool; none when the pool is full.
    template <typename Work> std::optional<QFuture<std::invoke_result_t<Work>>> run(Work work)
    {
        if (m_pending.fetch_add(1) >= m_maxPending) {
            --m_pending;
            return std::nullopt;
        }
        return QtConcurrent::run(&m_pool, [this, work = std::move(work)] {
            auto result = work();
            --m_pending;
            return result;
        });
    }

    static constexpr int RetryAfterSeconds = 5;

private:
    QThreadPool m_pool;
    int m_maxPending;
    std::atomic<int> m_pending { 0 };
};

} // namespace lumivale::server
