/*
 * Puts text on the clipboard and uses the running single-shot timer itself as the copied state, so
 * there is no separate flag to keep in step.
 */
#include "ui/answer/CopiedFlag.h"

#include <QClipboard>
#include <QGuiApplication>

namespace lumivale {

CopiedFlag::CopiedFlag(QObject *parent)
    : QObject(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(shownMs);
    connect(&m_timer, &QTimer::timeout, this, &CopiedFlag::copiedChanged);
}

bool CopiedFlag::copy(const QString &text)
{
    if (text.isEmpty())
        return false;
    QGuiApplication::clipboard()->setText(text);
    // Read before start(), which turns copied() on. A second copy within the two seconds only
    // extends them, without a signal.
    const bool was = copied();
    m_timer.start();
    if (!was)
        emit copiedChanged();
    return true;
}

void CopiedFlag::reset()
{
    if (!copied())
        return;
    m_timer.stop();
    emit copiedChanged();
}

} // namespace lumivale
