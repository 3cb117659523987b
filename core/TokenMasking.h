#pragma once

#include <QRegularExpression>
#include <QString>

namespace lumivale {

// The text with the value of every "...token=" query item replaced by "***".
// It works on the raw text, so a link too broken to parse is masked as well.
// A URL parser reads a percent-encoded letter as the letter itself, so
// "to%6Ben=" names a token just as "token=" does. The value runs to the next
// "&" even past a "#": a link too broken to parse has its token read that
// far, so a shorter mask would show the rest.
inline QString maskedTokens(const QString &text)
{
    static const QRegularExpression tokenValue(
        QStringLiteral("((?:t|%[57]4)(?:o|%[46]f)(?:k|%[46]b)(?:e|%[46]5)(?:n|%[46]e)=)[^&]*"),
        QRegularExpression::CaseInsensitiveOption);
    QString result = text;
    return result.replace(tokenValue, QStringLiteral("\\1***"));
}

} // namespace lumivale
