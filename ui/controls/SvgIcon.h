#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QSvgRenderer>
#include <QtQml/qqmlregistration.h>

namespace lumivale {

// One line icon from the module's icon set (icons/<name>.svg), drawn in
// `color` at the item's size. The set's strokes use "currentColor", which
// is replaced by `color` before the drawing is parsed.
class SvgIcon : public QQuickPaintedItem {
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
    bool valid() const { return m_renderer.isValid(); }

    void paint(QPainter *painter) override;

    // The drawing of `name` in `color`; empty for an unknown name.
    static QByteArray drawing(const QString &name, const QColor &color);

signals:
    void nameChanged();
    void colorChanged();

private:
    void reload();

    QString m_name;
    QColor m_color = Qt::white;
    QSvgRenderer m_renderer;
};

} // namespace lumivale
