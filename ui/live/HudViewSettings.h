#pragma once

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace lumivale {

// The live HUD's own settings while it is open: opacity, zoom, the font
// level and the speech language, with their steps and bounds. Nothing of it
// is stored; a new HUD starts from the initial values.
class HudViewSettings : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal opacity READ opacity NOTIFY opacityChanged)
    Q_PROPERTY(int zoom READ zoom NOTIFY zoomChanged)
    Q_PROPERTY(qreal scale READ scale NOTIFY zoomChanged)
    Q_PROPERTY(int fontLevel READ fontLevel NOTIFY fontLevelChanged)
    Q_PROPERTY(QString fontBadge READ fontBadge NOTIFY fontLevelChanged)
    Q_PROPERTY(qreal baseFontSize READ baseFontSize NOTIFY fontLevelChanged)
    Q_PROPERTY(qreal transcriptFontSize READ transcriptFontSize NOTIFY fontLevelChanged)
    Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY languageChanged)
    // The first word of the language, for the transcript panel's button.
    Q_PROPERTY(QString languageWord READ languageWord NOTIFY languageChanged)
    Q_PROPERTY(QStringList menuLanguages READ menuLanguages CONSTANT)
    Q_PROPERTY(QStringList transcriptLanguages READ transcriptLanguages CONSTANT)

public:
    explicit HudViewSettings(QObject *parent = nullptr);

    qreal opacity() const { return m_opacityPercent / 100.0; }
    int zoom() const { return m_zoom; }
    qreal scale() const { return m_zoom / 100.0; }
    int fontLevel() const { return m_fontLevel; }
    QString fontBadge() const;
    qreal baseFontSize() const;
    qreal transcriptFontSize() const;
    const QString &language() const { return m_language; }
    void setLanguage(const QString &language);
    QString languageWord() const;
    static QStringList menuLanguages();
    static QStringList transcriptLanguages();

    Q_INVOKABLE void increaseOpacity() { setOpacityPercent(m_opacityPercent + 5); }
    Q_INVOKABLE void decreaseOpacity() { setOpacityPercent(m_opacityPercent - 5); }
    Q_INVOKABLE void resetOpacity() { setOpacityPercent(95); }
    Q_INVOKABLE void zoomIn() { setZoom(m_zoom + 5); }
    Q_INVOKABLE void zoomOut() { setZoom(m_zoom - 5); }
    Q_INVOKABLE void resetZoom() { setZoom(100); }
    Q_INVOKABLE void increaseFont() { setFontLevel(m_fontLevel + 1); }
    Q_INVOKABLE void decreaseFont() { setFontLevel(m_fontLevel - 1); }
    Q_INVOKABLE void resetFont() { setFontLevel(0); }

    // The options menu checks an entry the language contains ("Spanish (Español)" checks "Spanish").
    Q_INVOKABLE bool menuChecks(const QString &entry) const;
    // The transcript panel checks an entry whose first word begins the language.
    Q_INVOKABLE bool transcriptChecks(const QString &entry) const;

signals:
    void opacityChanged();
    void zoomChanged();
    void fontLevelChanged();
    void languageChanged();

private:
    void setOpacityPercent(int percent);
    void setZoom(int zoom);
    void setFontLevel(int level);

    // Whole hundredths, so that repeated steps land exactly on two decimals.
    int m_opacityPercent = 95;
    int m_zoom = 100;
    int m_fontLevel = 0;
    QString m_language = QStringLiteral("English");
};

} // namespace lumivale
