/*
 * Holds one light-or-dark value per process, created on first use, and signals only when it flips.
 */
#include "ui/controls/ColorScheme.h"

#include <QQmlEngine>

namespace lumivale {

ColorScheme *ColorScheme::create(QQmlEngine *, QJSEngine *)
{
    static ColorScheme *const instance = [] {
        auto *scheme = new ColorScheme;
        watchSystemColorScheme(*scheme);
        return scheme;
    }();
    // Keeps the QML engine from deleting an instance the static pointer still holds.
    QQmlEngine::setObjectOwnership(instance, QQmlEngine::CppOwnership);
    return instance;
}

void ColorScheme::setDark(bool dark)
{
    if (m_dark == dark)
        return;
    m_dark = dark;
    emit darkChanged();
}

} // namespace lumivale
