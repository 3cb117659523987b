/*
 * Holds the HUD's view settings and derives its font sizes and language labels from them. The step
 * and reset methods all go through three private setters, which clamp first and signal only a real
 * change, so a step at a bound does nothing.
 */
#include "ui/live/HudViewSettings.h"

#include <algorithm>

namespace lumivale {

HudViewSettings::HudViewSettings(QObject *parent)
    : QObject(parent)
{
}

// Only the plus has to be added, since a negative number brings its own sign: "+2", "-1".
QString HudViewSettings::fontBadge() const
{
    if (m_fontLevel == 0)
        return QStringLiteral("Normal");
    return m_fontLevel > 0 ? QStringLiteral("+%1").arg(m_fontLevel) : QString::number(m_fontLevel);
}

qreal HudViewSettings::baseFontSize() const
{
    return std::max(10.0, 13 + 1.5 * m_fontLevel);
}

// At the lowest level, -2, the formula gives 9.5 and the floor lifts it to 10; the base size lands
// on 10 there by itself.
qreal HudViewSettings::transcriptFontSize() const
{
    return std::max(10.0, 12.5 + 1.5 * m_fontLevel);
}

void HudViewSettings::setLanguage(const QString &language)
{
    if (m_language == language)
        return;
    m_language = language;
    emit languageChanged();
}

QString HudViewSettings::languageWord() const
{
    return m_language.section(QLatin1Char(' '), 0, 0);
}

QStringList HudViewSettings::menuLanguages()
{
    return { QStringLiteral("English"), QStringLiteral("Spanish"), QStringLiteral("French"),
        QStringLiteral("German"), QStringLiteral("Mandarin"), QStringLiteral("Japanese"),
        QStringLiteral("Hindi"), QStringLiteral("Portuguese") };
}

// The first word of each entry has to stay equal to a name in menuLanguages, because both lists'
// check marks rely on it.
QStringList HudViewSettings::transcriptLanguages()
{
    return { QStringLiteral("English"), QStringLiteral("Spanish (Español)"),
        QStringLiteral("French (Français)"), QStringLiteral("German (Deutsch)"),
        QStringLiteral("Mandarin (中文)"), QStringLiteral("Portuguese (Português)"),
        QStringLiteral("Japanese (日本語)"), QStringLiteral("Hindi (हिन्दी)") };
}

bool HudViewSettings::menuChecks(const QString &entry) const
{
    return m_language.toLower().contains(entry.toLower());
}

// Comparing first words lets "Spanish (Español)" be checked when the language was set as plain
// "Spanish" from the other list.
bool HudViewSettings::transcriptChecks(const QString &entry) const
{
    return m_language.startsWith(entry.section(QLatin1Char(' '), 0, 0));
}

void HudViewSettings::setOpacityPercent(int percent)
{
    // At 100 a step up asks for 105, is cut back to 100 and ends at the comparison without a
    // signal.
    percent = std::clamp(percent, 30, 100);
    if (m_opacityPercent == percent)
        return;
    m_opacityPercent = percent;
    emit opacityChanged();
}

void HudViewSettings::setZoom(int zoom)
{
    zoom = std::clamp(zoom, 75, 130);
    if (m_zoom == zoom)
        return;
    m_zoom = zoom;
    emit zoomChanged();
}

void HudViewSettings::setFontLevel(int level)
{
    level = std::clamp(level, -2, 4);
    if (m_fontLevel == level)
        return;
    m_fontLevel = level;
    emit fontLevelChanged();
}

} // namespace lumivale
