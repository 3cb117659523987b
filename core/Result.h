/*
 * Carries an outcome back as a return value that the compiler warns about when it is dropped. The
 * general form derives success from the presence of a value; the void form has none and keeps a
 * flag.
 */
#pragma once

#include <QString>

#include <optional>
#include <utility>

namespace lumivale {

// A value or the error text that explains why there is none. The shell's
// operations report failures as display texts, never as exceptions.
template <typename T> class [[nodiscard]] Result {
public:
    Result(T value)
        : m_value(std::move(value))
    {
    }
    static Result failure(QString error) { return Result(std::move(error), Tag {}); }

    bool ok() const { return m_value.has_value(); }
    explicit operator bool() const { return ok(); }
    // Requires ok(): reading an empty optional is undefined behaviour. The accessors below share
    // this rule.
    const T &value() const { return *m_value; }
    T &value() { return *m_value; }
    const T &operator*() const { return *m_value; }
    const T *operator->() const { return &*m_value; }
    const QString &error() const { return m_error; }

private:
    // Sets the error constructor apart from the value one, so Result<QString> can hold a text as
    // its value.
    struct Tag { };
    Result(QString error, Tag)
        : m_error(std::move(error))
    {
    }
    std::optional<T> m_value;
    QString m_error;
};

template <> class [[nodiscard]] Result<void> {
public:
    Result() = default;
    static Result failure(QString error)
    {
        Result r;
        r.m_failed = true;
        r.m_error = std::move(error);
        return r;
    }

    bool ok() const { return !m_failed; }
    explicit operator bool() const { return ok(); }
    const QString &error() const { return m_error; }

private:
    bool m_failed = false;
    QString m_error;
};

using Status = Result<void>;

} // namespace lumivale
