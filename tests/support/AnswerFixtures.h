#pragma once

#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

// Streamed answers as a language model sends them, for the formatter's tests and benchmark.
// The including target defines LUMIVALE_ANSWER_FIXTURES as the fixtures' directory.
namespace answer_fixtures {

inline QString read(const QString &name)
{
    QFile file(QStringLiteral(LUMIVALE_ANSWER_FIXTURES "/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("Cannot read the answer fixture %s", qPrintable(file.fileName()));
    return QString::fromUtf8(file.readAll());
}

// Pieces the size of a model's tokens: a word or a punctuation mark with the blank before
// it, or a run of line breaks and blanks. Joined, they give the text back.
inline QStringList splitIntoTokens(const QString &text)
{
    static const QRegularExpression token(QStringLiteral(R"( ?\w+| ?[^\w\s]|\s+)"));
    QStringList tokens;
    for (auto it = token.globalMatch(text); it.hasNext();)
        tokens.append(it.next().captured());
    return tokens;
}

} // namespace answer_fixtures
