#pragma once

#include "core/Result.h"

#include <QKeySequence>
#include <QObject>
#include <QString>

#include <memory>

namespace lumivale {

// Keys heard while another program has the keyboard, without taking it from
// that program. Each action has at most one key; binding another replaces it.
// A key some other program already holds is not bound, and bind() says so
// in words ("Ctrl+Alt+Return is taken by another program"), so a binding is
// never silently dead. Destroying the object releases every key.
class GlobalShortcuts : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // `keys` is one key combination; an empty sequence unbinds the action.
    virtual Status bind(const QString &action, const QKeySequence &keys) = 0;
    virtual void unbindAll() = 0;

    // The words for a key that another program holds.
    static QString takenError(const QKeySequence &keys)
    {
        return QStringLiteral("%1 is taken by another program").arg(keys.toString(QKeySequence::NativeText));
    }

signals:
    void activated(const QString &action);
};

// The backend for this session: the desktop portal on Wayland where the
// desktop offers it, key grabs on X11, hot keys on macOS; otherwise one whose
// bind() explains that only `--action` is available.
std::unique_ptr<GlobalShortcuts> createGlobalShortcuts(QObject *parent = nullptr);

// The backend that has no keys to offer, with the reason it gives for each.
class UnavailableGlobalShortcuts : public GlobalShortcuts {
public:
    explicit UnavailableGlobalShortcuts(QString reason, QObject *parent = nullptr)
        : GlobalShortcuts(parent)
        , m_reason(std::move(reason))
    {
    }
    Status bind(const QString &, const QKeySequence &keys) override
    {
        return keys.isEmpty() ? Status() : Status::failure(m_reason);
    }
    void unbindAll() override { }

private:
    QString m_reason;
};

} // namespace lumivale
