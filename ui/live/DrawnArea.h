#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace lumivale {

// The rectangles a transparent window really draws: the window rectangles of
// the given items while they are shown, and of whatever is laid directly on
// the window above its screens (the tooltips). Recomputed once per turn of
// the event loop after one of them, or an item above one of them, moves,
// resizes, scales, shows or hides; `rects` changes only when the area does.
class DrawnArea : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The items that draw, in any order.
    Q_PROPERTY(QVariantList items READ items WRITE setItems NOTIFY itemsChanged)
    // Whether what is laid on the window beside the items (the tooltips) counts;
    // off to follow where the items alone are.
    Q_PROPERTY(bool overlays READ overlays WRITE setOverlays NOTIFY overlaysChanged)
    // {x, y, width, height} maps in window points.
    Q_PROPERTY(QVariantList rects READ rects NOTIFY rectsChanged)
public:
    using QObject::QObject;

    QVariantList items() const;
    void setItems(const QVariantList &items);
    bool overlays() const { return m_overlays; }
    void setOverlays(bool overlays);
    const QVariantList &rects() const { return m_rects; }

signals:
    void itemsChanged();
    void overlaysChanged();
    void rectsChanged();

private:
    void rewatch();
    void watch(QQuickItem *item);
    void schedule();
    void update();
    // The items laid on the window's content item beside the screens.
    QList<QQuickItem *> windowOverlays() const;

    QList<QPointer<QQuickItem>> m_items;
    QList<QMetaObject::Connection> m_connections;
    QVariantList m_rects;
    bool m_overlays = true;
    bool m_scheduled = false;
};

} // namespace lumivale
