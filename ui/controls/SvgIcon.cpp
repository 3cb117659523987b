/*
 * Turns a named SVG resource into a tinted image and shows it as a scene graph texture. Setters,
 * resizes and changes of scene or pixel ratio only ask for a polish; updatePolish() then gets the
 * image through the shared cache, and updatePaintNode() uploads it if m_imageChanged is set. The
 * scene graph calls updatePaintNode() while the GUI thread is blocked, so both can use m_image
 * without a lock.
 */
#include "ui/controls/SvgIcon.h"

#include <QCache>
#include <QFile>
#include <QPainter>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSGImageNode>
#include <QSvgRenderer>

#include <cmath>

namespace lumivale {

namespace {

// Empty for a name that is not plain: a name never reaches outside the icon folder.
QString iconPath(const QString &name)
{
    static const QRegularExpression plainName(QStringLiteral("^[a-z0-9-]+$"));
    return plainName.match(name).hasMatch() ? QStringLiteral(":/Lumivale/Controls/icons/%1.svg").arg(name)
                                            : QString();
}

// Rendered drawings by name, colour and size in pixels, at most a few hundred
// kilobytes of them: the icon set's few dozen drawings in a handful of
// colours and sizes fit many times over.
QCache<QString, QImage> &renderedIcons()
{
    // The limit is the sum of the costs given to insert(), here bytes: a 16x16 image costs 16 * 16
    // * 4 = 1024, so 512 of them fit.
    static QCache<QString, QImage> cache(512 * 1024);
    return cache;
}

} // namespace

SvgIcon::SvgIcon(QQuickItem *parent)
    : QQuickItem(parent)
{
    // Without this flag the scene graph would not call updatePaintNode().
    setFlag(ItemHasContents);
    setImplicitSize(16, 16);
}

void SvgIcon::setName(const QString &name)
{
    if (m_name == name)
        return;
    m_name = name;
    polish();
    emit nameChanged();
}

void SvgIcon::setColor(const QColor &color)
{
    if (m_color == color)
        return;
    m_color = color;
    polish();
    emit colorChanged();
}

bool SvgIcon::valid() const
{
    return QFile::exists(iconPath(m_name));
}

QByteArray SvgIcon::drawing(const QString &name, const QColor &color)
{
    const QString path = iconPath(name);
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return {};
    QByteArray svg = file.readAll();
    // HexRgb drops the alpha, which goes into the root element instead: alpha 128 becomes opacity
    // 0.502.
    svg.replace("currentColor", color.name(QColor::HexRgb).toLatin1());
    // Opacity apart, because SVG 1.2 Tiny has no #RRGGBBAA colours.
    if (color.alpha() < 255)
        svg.replace("<svg", QByteArray("<svg opacity=\"") + QByteArray::number(color.alphaF(), 'f', 3) + '"');
    return svg;
}

QImage SvgIcon::rendered(const QString &name, const QColor &color, const QSize &pixels)
{
    if (pixels.isEmpty())
        return {};
    // HexArgb keeps the alpha in the key, so the same colour at two opacities gets two entries.
    const QString key = QStringLiteral("%1 %2 %3x%4")
                            .arg(name, color.name(QColor::HexArgb))
                            .arg(pixels.width())
                            .arg(pixels.height());
    // The cache owns this pointer and may delete it on a later insert, so a QImage sharing its
    // pixels is returned by value.
    if (const QImage *image = renderedIcons().object(key))
        return *image;
    QSvgRenderer renderer(drawing(name, color));
    // An unknown name gives empty data and ends here, so failures are not cached.
    if (!renderer.isValid())
        return {};
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
    // Copying a QImage that is still being painted makes a deep copy; ending first lets the cache
    // and the caller share one cacheKey().
    painter.end();
    renderedIcons().insert(key, new QImage(image), int(image.sizeInBytes()));
    return image;
}

void SvgIcon::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        polish();
}

void SvgIcon::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemDevicePixelRatioHasChanged || change == ItemSceneChange)
        polish();
}

void SvgIcon::updatePolish()
{
    // Rounds up to whole device pixels: 15 units at a ratio of 1.5 are 22.5, so 23. Without a
    // window the ratio is 1 until the scene change asks for another polish.
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const QSize pixels(int(std::ceil(width() * ratio)), int(std::ceil(height() * ratio)));
    const QImage image = rendered(m_name, m_color, pixels);
    // Cached copies share a key, and null images have key 0, so an unchanged drawing causes no new
    // upload.
    if (image.cacheKey() == m_image.cacheKey())
        return;
    m_image = image;
    m_imageChanged = true;
    update();
}

QSGNode *SvgIcon::updatePaintNode(QSGNode *node, UpdatePaintNodeData *)
{
    if (m_image.isNull()) {
        delete node;
        return nullptr;
    }
    auto *imageNode = static_cast<QSGImageNode *>(node);
    if (!imageNode) {
        imageNode = window()->createImageNode();
        // The node deletes its old texture when a new one is set, and the last one with itself.
        imageNode->setOwnsTexture(true);
        imageNode->setFiltering(QSGTexture::Linear);
        // A new node has no texture yet, even if the image is the same as before.
        m_imageChanged = true;
    }
    if (m_imageChanged) {
        imageNode->setTexture(window()->createTextureFromImage(m_image));
        m_imageChanged = false;
    }
    imageNode->setRect(boundingRect());
    return imageNode;
}

} // namespace lumivale
