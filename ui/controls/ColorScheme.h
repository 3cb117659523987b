#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace lumivale {

// The desktop's light or dark preference, for the screens that follow it.
// Light until the desktop says otherwise; a platform watcher feeds it.
class ColorScheme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool dark READ dark NOTIFY darkChanged)

public:
    using QObject::QObject;

    // The process-wide preference, watching the desktop from its first use.
    static ColorScheme *create(QQmlEngine *, QJSEngine *);

    bool dark() const { return m_dark; }
    void setDark(bool dark);

signals:
    void darkChanged();

private:
    bool m_dark = false;
};

// Starts following the desktop's preference (platform/<os>/).
void watchSystemColorScheme(ColorScheme &scheme);

} // namespace lumivale
