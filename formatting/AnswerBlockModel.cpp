/*
 * Feeds a growing text to the formatter and tells attached views which rows changed and which are
 * new. The formatter moves first, then the row count catches up inside the matching begin and end
 * calls, and textChanged comes last. Views then read the blocks by row through data().
 */
#include "formatting/AnswerBlockModel.h"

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

} // namespace

void AnswerBlockModel::append(const QString &more)
{
    if (more.isEmpty())
        return;
    const qsizetype changedFrom = m_formatter.append(more);
    // With 3 rows, a result of 2 reports row 2 as changed; a result of 3 means no old row did, so
    // the signal is skipped.
    if (changedFrom < m_rows)
        emit dataChanged(index(int(changedFrom)), index(m_rows - 1));
    const int rows = int(m_formatter.blocks().size());
    if (rows > m_rows) {
        // Must run while rowCount() still gives the old count. Growing from 3 to 5 blocks
        // announces rows 3 to 4.
        beginInsertRows({}, m_rows, rows - 1);
        m_rows = rows;
        endInsertRows();
    }
    emit textChanged();
}

void AnswerBlockModel::reset(const QString &text)
{
    beginResetModel();
    m_formatter.clear();
    // An empty text adds no blocks, so the model ends with zero rows.
    m_formatter.append(text);
    m_rows = int(m_formatter.blocks().size());
    endResetModel();
    emit textChanged();
}

int AnswerBlockModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: a valid parent is itself a row, and rows have no children.
    return parent.isValid() ? 0 : m_rows;
}

QVariant AnswerBlockModel::data(const QModelIndex &index, int role) const
{
    // Accepts only a valid top-level index of this model, which keeps the row below m_rows and
    // at() in range.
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
