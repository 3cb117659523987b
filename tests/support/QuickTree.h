#pragma once

// The program's one Qt Quick window in this process, read as a user sees it:
// its shown items found by name, QML type or any test, and clicked with the
// X server's pointer (xdotool).

#include <QGuiApplication>
#include <QProcess>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include <functional>

namespace lumivale::test::quick_tree {

inline QQuickView *window()
{
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        if (auto *view = qobject_cast<QQuickView *>(window))
            return view;
    }
    return nullptr;
}

// Whether the item is of the QML type or one derived from it.
inline bool isA(const QQuickItem *item, const char *qmlType)
{
    for (const QMetaObject *type = item->metaObject(); type; type = type->superClass()) {
        if (QLatin1String(type->className()).startsWith(QLatin1String(qmlType)))
            return true;
    }
    return false;
}

inline void collect(
    QQuickItem *item, const std::function<bool(QQuickItem *)> &test, QList<QQuickItem *> &found)
{
    if (!item || !item->isVisible())
        return;
    if (test(item))
        found.append(item);
    for (QQuickItem *child : item->childItems())
        collect(child, test, found);
}

// The shown items that pass the test, in the tree's order, under `under` or in the whole window.
inline QList<QQuickItem *> shownItems(
    const std::function<bool(QQuickItem *)> &test, QQuickItem *under = nullptr)
{
    QList<QQuickItem *> found;
    QQuickView *view = window();
    collect(under ? under : view ? view->contentItem() : nullptr, test, found);
    return found;
}

inline QQuickItem *shown(const std::function<bool(QQuickItem *)> &test)
{
    const QList<QQuickItem *> found = shownItems(test);
    return found.isEmpty() ? nullptr : found.first();
}

inline QQuickItem *named(const QString &name)
{
    return shown([&](QQuickItem *item) { return item->objectName() == name; });
}

inline void xdotool(const QStringList &args)
{
    QProcess::execute(QStringLiteral("xdotool"), args);
}

// A click of the X server's pointer in the middle of the item; false without one.
inline bool click(QQuickItem *item)
{
    if (!item)
        return false;
    const QPoint at
        = window()->mapToGlobal(item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    xdotool({ "mousemove", QString::number(at.x()), QString::number(at.y()) });
    // Time for the click-through poll (every 25 ms) to see where the pointer is.
    QTest::qWait(150);
    xdotool({ "click", "1" });
    return true;
}

} // namespace lumivale::test::quick_tree
