#pragma once

#include "formatting/AnswerFormatter.h"

#include <QAbstractListModel>

namespace lumivale::formatting {

// The formatted answer as a list for QML, one row per block. A streamed answer comes in as
// pieces added to its end: each formats only the new tail, so at most the last row changes
// (dataChanged) and new rows are appended (rowsInserted); finished rows are never touched.
// Another text altogether (another answer, or none) resets the model.
//
// The last row may change its kind while it streams ("1" becomes "1. First"), so a
// delegate binds to `kind` rather than being chosen once.
//
// Roles:
//   kind       BlockKind  Paragraph, Heading, Star, Numbered, Bullet or Code
//   tone       Tone       the accent: a card's colour, or Amber for a heading meant to be spoken
//   label      text       a card's word, first letter upper-case ("Key takeaway"), drawn in
//                         capitals; a numbered line's number; empty otherwise
//   spans      list       the line's text as {kind: SpanKind, text}; empty for code
//   plainText  text       the spans' texts joined, or the code: for accessible names
//   language   text       code only: the fence's tag, or "code"
//   code       text       code only: what the block's Copy button copies
//   complete   bool       false while a code block's closing fence has not arrived
//   copyable   bool       true for code blocks, which carry a Copy button
class AnswerBlockModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
public:
    enum Role {
        KindRole = Qt::UserRole + 1,
        ToneRole,
        LabelRole,
        SpansRole,
        PlainTextRole,
        LanguageRole,
        CodeRole,
        CompleteRole,
        CopyableRole,
    };
    Q_ENUM(Role)

    using QAbstractListModel::QAbstractListModel;

    const QString &text() const { return m_formatter.text(); }
    // Adds a piece to the end of the text; an empty one changes nothing.
    Q_INVOKABLE void append(const QString &more);
    // Replaces the whole text: the rows are laid out afresh.
    Q_INVOKABLE void reset(const QString &text);
    const QList<Block> &blocks() const { return m_formatter.blocks(); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void textChanged();

private:
    AnswerFormatter m_formatter;
    // Rows the views know of: it trails the formatter's blocks between their growth and
    // the insertion signals.
    int m_rows = 0;
};

} // namespace lumivale::formatting
