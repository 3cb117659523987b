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

void AnswerBlockModel::setText(const QString &text)
{
    if (text == m_formatter.text())
        return;
    const QString &current = m_formatter.text();
    if (text.size() > current.size() && QStringView(text).first(current.size()) == current) {
        extendText(QStringView(text).sliced(m_formatter.text().size()));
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
    const qsizetype firstOpen = m_formatter.finishedCount();
    const std::optional<Block> oldTail
        = m_rows > firstOpen ? std::optional(m_formatter.blocks().at(firstOpen)) : std::nullopt;
    m_formatter.append(more);

    const QList<Block> &blocks = m_formatter.blocks();
    if (oldTail && blocks.at(firstOpen) != *oldTail)
        emit dataChanged(index(int(firstOpen)), index(int(firstOpen)));
    if (blocks.size() > m_rows) {
        beginInsertRows({}, m_rows, int(blocks.size()) - 1);
        m_rows = int(blocks.size());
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
