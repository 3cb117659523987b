#include "server/http/LogField.h"

namespace lumivale::server {

QString logField(const QString &text, qsizetype maxChars)
{
    QString line;
    for (QChar c : text.left(maxChars)) {
        const auto category = c.category();
        if (category == QChar::Other_Control || category == QChar::Other_Format
            || category == QChar::Separator_Line || category == QChar::Separator_Paragraph)
            line += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else if (c == u'\\')
            line += QStringLiteral("\\\\");
        else
            line += c;
    }
    // The cut counts characters before escaping, so the result may be longer than maxChars.
    if (text.size() > maxChars)
        line += QStringLiteral("…");
    return line;
}

} // namespace lumivale::server
