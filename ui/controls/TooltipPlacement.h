#pragma once

#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

namespace lumivale {

// Where a tooltip goes: beside its control's rectangle on the named side,
// `gap` away, centred along that side ("bottom" for any unknown side), then
// moved as little as needed to stay inside `bounds` (the window), so that a
// control at the window's edge keeps a readable tooltip.
class TooltipPlacement : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    static constexpr qreal gap = 8;

    // The tooltip's top-left corner, in the coordinates of `control`.
    Q_INVOKABLE QPointF topLeft(
        const QRectF &control, const QSizeF &tooltip, const QString &side, const QRectF &bounds) const;

private:
    static QPointF beside(const QRectF &control, const QSizeF &tooltip, const QString &side);
};

} // namespace lumivale
