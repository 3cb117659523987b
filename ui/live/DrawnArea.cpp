/*
 * Reports the scene rectangles covered by a set of items and, if asked, by the other top-level
 * children of their window. Changes to the set or the item tree go through rewatch(), which renews
 * the signal connections; moves, resizes and visibility changes go straight to schedule(). Both
 * lead to one deferred update(), which signals only if the list of rectangles differs.
 */
#include "ui/live/DrawnArea.h"

#include <QQuickWindow>
#include <QTimer>

namespace lumivale {

QVariantList DrawnArea::items() const
{
    QVariantList list;
    // An item destroyed since it was set appears as a null entry.
    for (const QPointer<QQuickItem> &item : m_items)
        list.append(QVariant::fromValue<QObject *>(item.data()));
    return list;
}

void DrawnArea::setItems(const QVariantList &items)
{
    m_items.clear();
    for (const QVariant &item : items) {
        // Entries that are not a QQuickItem are dropped, so items() can return fewer than were
        // passed in.
        if (auto *quickItem = qobject_cast<QQuickItem *>(item.value<QObject *>()))
            m_items.append(quickItem);
    }
    rewatch();
    emit itemsChanged();
}

void DrawnArea::setOverlays(bool overlays)
{
    if (overlays == m_overlays)
        return;
    m_overlays = overlays;
    rewatch();
    emit overlaysChanged();
}

void DrawnArea::rewatch()
{
    // Old connections go first, or each rewatch would add duplicates and keep following former
    // ancestors.
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    QQuickItem *content = nullptr;
    for (const QPointer<QQuickItem> &item : std::as_const(m_items)) {
        // Ancestors are watched too, since moving or scaling one shifts the item in the scene
        // without changing the item's own x or y.
        for (QQuickItem *at = item; at; at = at->parentItem())
            watch(at);
        if (item && item->window())
            content = item->window()->contentItem();
    }
    if (content && m_overlays) {
        // An overlay that is added or removed changes the content's children, so the watch list is
        // rebuilt.
        m_connections.append(connect(content, &QQuickItem::childrenChanged, this, &DrawnArea::rewatch));
        for (QQuickItem *overlay : windowOverlays())
            watch(overlay);
    }
    schedule();
}

void DrawnArea::watch(QQuickItem *item)
{
    for (const auto signal : { &QQuickItem::xChanged, &QQuickItem::yChanged, &QQuickItem::widthChanged,
             &QQuickItem::heightChanged, &QQuickItem::visibleChanged, &QQuickItem::scaleChanged })
        m_connections.append(connect(item, signal, this, &DrawnArea::schedule));
    // A new parent or window changes the chain of ancestors, so a new measurement alone would not
    // be enough.
    m_connections.append(connect(item, &QQuickItem::parentChanged, this, &DrawnArea::rewatch));
    m_connections.append(connect(item, &QQuickItem::windowChanged, this, &DrawnArea::rewatch));
}

void DrawnArea::schedule()
{
    // Merges a burst of changes into one update() on the next pass of the event loop.
    if (m_scheduled)
        return;
    m_scheduled = true;
    QTimer::singleShot(0, this, &DrawnArea::update);
}

QList<QQuickItem *> DrawnArea::windowOverlays() const
{
    QList<QQuickItem *> overlays;
    if (!m_overlays)
        return overlays;
    for (const QPointer<QQuickItem> &item : m_items) {
        if (!item || !item->window())
            continue;
        QQuickItem *content = item->window()->contentItem();
        for (QQuickItem *child : content->childItems()) {
            bool holdsItems = false;
            // A child that is or contains a tracked item is not an overlay; counting it would add
            // its whole area.
            for (const QPointer<QQuickItem> &tracked : m_items)
                holdsItems = holdsItems || (tracked && (child == tracked || child->isAncestorOf(tracked)));
            if (!holdsItems)
                overlays.append(child);
        }
        // The first item that has a window decides which one is searched, so overlays are not
        // listed once per item.
        break;
    }
    return overlays;
}

void DrawnArea::update()
{
    // Cleared first, so a change made while handling rectsChanged can schedule another pass.
    m_scheduled = false;
    QList<QQuickItem *> drawing;
    for (const QPointer<QQuickItem> &item : std::as_const(m_items)) {
        if (item)
            drawing.append(item);
    }
    drawing += windowOverlays();
    QVariantList rects;
    for (QQuickItem *item : std::as_const(drawing)) {
        if (!item->isVisible() || item->width() <= 0 || item->height() <= 0)
            continue;
        // Mapping includes the ancestors' scale: a 100 by 40 item under a parent scaled by 2 gives
        // 200 by 80.
        const QRectF rect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        rects.append(QVariantMap { { QStringLiteral("x"), rect.x() }, { QStringLiteral("y"), rect.y() },
            { QStringLiteral("width"), rect.width() }, { QStringLiteral("height"), rect.height() } });
    }
    if (rects == m_rects)
        return;
    m_rects = rects;
    emit rectsChanged();
}

} // namespace lumivale
