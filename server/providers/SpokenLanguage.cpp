/*
 * Looks a language label up in a table built from Qt's own English language names, on the first
 * call and kept afterwards.
 */
#include "server/providers/SpokenLanguage.h"

#include <QHash>
#include <QLocale>

namespace lumivale::server {

namespace {

QHash<QString, QString> codesByEnglishName()
{
    QHash<QString, QString> codes;
    for (int value = QLocale::AnyLanguage + 1; value <= QLocale::LastLanguage; ++value) {
        const auto language = QLocale::Language(value);
        const QString code = QLocale::languageToCode(language, QLocale::ISO639Part1);
        // Languages without a two-letter code are left out, so looking them up gives an empty
        // string.
        if (!code.isEmpty())
            codes.insert(QLocale::languageToString(language).toLower(), code);
    }
    return codes;
}

} // namespace

QString isoLanguageCode(const QString &label)
{
    static const QHash<QString, QString> codes = codesByEnglishName();
    // "Spanish (Español)" is cut to "Spanish", then lowered to "spanish" to match the table's
    // keys.
    const qsizetype bracket = label.indexOf(u'(');
    const QString name = (bracket < 0 ? label : label.left(bracket)).trimmed().toLower();
    return codes.value(name);
}

} // namespace lumivale::server
