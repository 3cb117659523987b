#pragma once

#include <QRegularExpression>
#include <QString>

namespace lumivale {

// The text with the value of every "...token=" query item replaced by "***".
// It works on the raw text, so a link too broken to parse is masked as well.
inline QString maskedTokens(const QString &text)
{
    static const QRegularExpression tokenValue(
        QStringLiteral("(token=)[^&#]*"), QRegularExpression::CaseInsensitiveOption);
    QString result = text;
    return result.replace(tokenValue, QStringLiteral("\\1***"));
}

} // namespace lumivale
