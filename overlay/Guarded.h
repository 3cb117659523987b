#pragma once

#include <mutex>
#include <utility>

namespace lumivale {

// A value shared between the command thread and pollers; the lock is held
// only to copy or replace it, never across a call into the window.
template <typename T> class Guarded {
public:
    explicit Guarded(T value = T {})
        : m_value(std::move(value))
    {
    }

    T get() const
    {
        std::lock_guard lock(m_mutex);
        return m_value;
    }
    void set(T value)
    {
        std::lock_guard lock(m_mutex);
        m_value = std::move(value);
    }

private:
    mutable std::mutex m_mutex;
    T m_value;
};

} // namespace lumivale
