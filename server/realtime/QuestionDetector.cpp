/*
 * Judges by wording alone whether a turn is a question.
 */
#include "server/realtime/QuestionDetector.h"

#include <QRegularExpression>

namespace lumivale::server {

bool looksLikeQuestion(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.endsWith(u'?'))
        return true;
    // Compiled once and reused. "Walk me through it." matches without a question mark; "So, how
    // does it work" does not, because its first word is "So".
    static const QRegularExpression questionStart(
        QStringLiteral(
            "^(can|could|would|will|should|do|does|did|is|are|have|has|how|what|what's|why|who|where|when|"
            "which|tell|explain|describe|walk|give|share|difference)\\b"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    return questionStart.match(trimmed).hasMatch();
}

} // namespace lumivale::server
