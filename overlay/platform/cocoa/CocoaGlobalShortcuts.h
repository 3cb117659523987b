#pragma once

#include "overlay/GlobalShortcuts.h"

#include <QHash>

namespace lumivale {

// System-wide keys as Carbon hot keys, which macOS still delivers to a
// program that is not active, without activating it.
class CocoaGlobalShortcuts : public GlobalShortcuts {
public:
    explicit CocoaGlobalShortcuts(QObject *parent = nullptr);
    ~CocoaGlobalShortcuts() override;

    Status bind(const QString &action, const QKeySequence &keys) override;
    void unbindAll() override;

    // Called by the event handler with the hot key's number.
    void pressed(quint32 id);

private:
    void *m_handler = nullptr;
    quint32 m_nextId = 1;
    // id -> (action, EventHotKeyRef)
    QHash<quint32, QPair<QString, void *>> m_hotKeys;
};

} // namespace lumivale
