#include "ui/controls/SvgIcon.h"

#include <QFile>
#include <QPainter>
#include <QRegularExpression>

namespace lumivale {

SvgIcon::SvgIcon(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setImplicitSize(16, 16);
    setAntialiasing(true);
}

void SvgIcon::setName(const QString &name)
{
    if (m_name == name)
        return;
    m_name = name;
    reload();
    emit nameChanged();
}

void SvgIcon::setColor(const QColor &color)
{
    if (m_color == color)
        return;
    m_color = color;
    reload();
    emit colorChanged();
}

QByteArray SvgIcon::drawing(const QString &name, const QColor &color)
{
    // Only plain names: a name never reaches outside the icon folder.
    static const QRegularExpression plainName(QStringLiteral("^[a-z0-9-]+$"));
    QFile file(QStringLiteral(":/Lumivale/Controls/icons/%1.svg").arg(name));
    if (!plainName.match(name).hasMatch() || !file.open(QIODevice::ReadOnly))
        return {};
    QByteArray svg = file.readAll();
    svg.replace("currentColor", color.name(QColor::HexRgb).toLatin1());
    // Opacity apart, because SVG 1.2 Tiny has no #RRGGBBAA colours.
    if (color.alpha() < 255)
        svg.replace("<svg", QByteArray("<svg opacity=\"") + QByteArray::number(color.alphaF(), 'f', 3) + '"');
    return svg;
}

void SvgIcon::reload()
{
    const QByteArray svg = drawing(m_name, m_color);
    m_renderer.load(svg);
    update();
}

void SvgIcon::paint(QPainter *painter)
{
    if (m_renderer.isValid())
        m_renderer.render(painter, QRectF(0, 0, width(), height()));
}

} // namespace lumivale
