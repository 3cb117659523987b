#pragma once

#include "overlay/GlobalShortcuts.h"

#include <QHash>
#include <QSet>

namespace lumivale {

// Keys in memory: what is bound, which keys "another program" holds, and a
// press() that plays the user pressing one.
class FakeGlobalShortcuts : public GlobalShortcuts {
public:
    using GlobalShortcuts::GlobalShortcuts;

    QHash<QString, QKeySequence> bound;
    QSet<QKeySequence> takenElsewhere;

    Status bind(const QString &action, const QKeySequence &keys) override
    {
        bound.remove(action);
        if (keys.isEmpty())
            return {};
        if (takenElsewhere.contains(keys))
            return Status::failure(takenError(keys));
        bound.insert(action, keys);
        return {};
    }
    void unbindAll() override { bound.clear(); }

    // True when a bound key was pressed.
    bool press(const QKeySequence &keys)
    {
        for (auto it = bound.cbegin(); it != bound.cend(); ++it) {
            if (it.value() == keys) {
                emit activated(it.key());
                return true;
            }
        }
        return false;
    }
};

} // namespace lumivale
