#pragma once

#include <QColor>
#include <QImage>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace lumivale {

// One line icon from the module's icon set (icons/<name>.svg), drawn in
// `color` at the item's size. The set's strokes use "currentColor", which
// is replaced by `color` before the drawing is parsed.
//
// A window shows the same few icons many times over (a menu button on every
// card), so each drawing is rendered once per colour and size and shared by
// every icon that shows it.
class SvgIcon : public QQuickItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(Icon)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(bool valid READ valid NOTIFY nameChanged)

public:
    explicit SvgIcon(QQuickItem *parent = nullptr);

    QString name() const { return m_name; }
    void setName(const QString &name);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    bool valid() const;

    // The drawing of `name` in `color`; empty for an unknown name.
    static QByteArray drawing(const QString &name, const QColor &color);
    // The drawing rendered at `pixels`, shared with every other icon that asks
    // for the same; null for an unknown name or an empty size.
    static QImage rendered(const QString &name, const QColor &color, const QSize &pixels);

signals:
    void nameChanged();
    void colorChanged();

protected:
    void updatePolish() override;
    QSGNode *updatePaintNode(QSGNode *node, UpdatePaintNodeData *) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    QString m_name;
    QColor m_color = Qt::white;
    QImage m_image; // what the node shows
    bool m_imageChanged = false;
};

} // namespace lumivale
