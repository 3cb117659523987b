/*
 * Keeps one text, signals only real changes, and starts a separate clearing timer for each show().
 */
#include "ui/live/ToastSlot.h"

#include <QTimer>

namespace lumivale {

void ToastSlot::show(const QString &text)
{
    setText(text);
    QTimer::singleShot(shownMs, this, [this] { setText({}); });
}

void ToastSlot::setText(const QString &text)
{
    if (m_text == text)
        return;
    m_text = text;
    emit textChanged();
}

} // namespace lumivale
