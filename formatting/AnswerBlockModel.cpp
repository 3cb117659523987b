#include "formatting/AnswerBlockModel.h"

#include <cstring>

namespace lumivale::formatting {

namespace {

QVariantList spanList(const QList<Span> &spans)
{
    QVariantList list;
    list.reserve(spans.size());
    for (const Span &span : spans)
        list.append(QVariantMap { { QStringLiteral("kind"), QVariant::fromValue(span.kind) },
            { QStringLiteral("text"), span.text } });
    return list;
}

QString plainText(const Block &block)
{
    if (block.kind == BlockKind::Code)
        return block.code;
    QString text;
    for (const Span &span : block.spans)
        text += span.text;
    return text;
}

// Whether `text` begins with `start`. It runs on every refresh over the whole answer, where
// memcmp measured about twice as fast as comparing the two as strings.
bool extends(const QString &text, const QString &start)
{
    return std::memcmp(text.constData(), start.constData(), size_t(start.size()) * sizeof(QChar)) == 0;
}

} // namespace

void AnswerBlockModel::setText(const QString &text)
{
    const QString &current = m_formatter.text();
    if (text.size() > current.size() && extends(text, current)) {
        extendText(QStringView(text).sliced(current.size()));
    } else if (text == current) {
        return;
    } else {
        beginResetModel();
        m_formatter.clear();
        m_formatter.append(text);
        m_rows = int(m_formatter.blocks().size());
        endResetModel();
    }
    emit textChanged();
}

void AnswerBlockModel::extendText(QStringView more)
{
    const qsizetype changedFrom = m_formatter.append(more);
    if (changedFrom < m_rows)
        emit dataChanged(index(int(changedFrom)), index(m_rows - 1));
    const int rows = int(m_formatter.blocks().size());
    if (rows > m_rows) {
        beginInsertRows({}, m_rows, rows - 1);
        m_rows = rows;
        endInsertRows();
    }
}

int AnswerBlockModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

QVariant AnswerBlockModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Block &block = m_formatter.blocks().at(index.row());
    switch (role) {
    case KindRole:
        return QVariant::fromValue(block.kind);
    case ToneRole:
        return QVariant::fromValue(block.tone);
    case LabelRole:
        return block.label;
    case SpansRole:
        return spanList(block.spans);
    case PlainTextRole:
        return plainText(block);
    case LanguageRole:
        return block.language;
    case CodeRole:
        return block.code;
    case CompleteRole:
        return block.complete;
    case CopyableRole:
        return block.kind == BlockKind::Code;
    }
    return {};
}

QHash<int, QByteArray> AnswerBlockModel::roleNames() const
{
    return {
        { KindRole, "kind" },
        { ToneRole, "tone" },
        { LabelRole, "label" },
        { SpansRole, "spans" },
        { PlainTextRole, "plainText" },
        { LanguageRole, "language" },
        { CodeRole, "code" },
        { CompleteRole, "complete" },
        { CopyableRole, "copyable" },
    };
}

} // namespace lumivale::formatting
