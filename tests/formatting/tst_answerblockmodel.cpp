/*
 * Checks that the list model over the formatted blocks tells its views what changed while an
 * answer streams in, and starts afresh when other text replaces it. The tests feed text through
 * append or reset, listen to the model's signals and read its rows back; two of them also compare
 * the blocks with a whole parse by AnswerFormatter. Appended text may add rows at the end or
 * change the last row, but may not reset, remove or move rows.
 */
#include "formatting/AnswerBlockModel.h"

#include "tests/formatting/BlockDescription.h"
#include "tests/support/AnswerFixtures.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace lumivale::formatting;
using block_description::describe;

class TestAnswerBlockModel : public QObject {
    Q_OBJECT

private slots:
    void passesTheModelTester();
    void streamingAppendsRowsAndUpdatesOnlyTheLast();
    void unchangedTailEmitsNothing();
    void otherTextResets_data();
    void otherTextResets();
    void rolesByName();
};

namespace {

QStringList tokensOf(const QString &fixture)
{
    return answer_fixtures::splitIntoTokens(answer_fixtures::read(fixture));
}

// The hash maps role numbers to names, so key() searches it backwards. An unknown name yields 0,
// which is Qt::DisplayRole, so a misspelt one shows up as a wrong value and not as a failed
// lookup.
QVariant roleValue(const AnswerBlockModel &model, int row, const QByteArray &name)
{
    return model.data(model.index(row), model.roleNames().key(name));
}

} // namespace

void TestAnswerBlockModel::passesTheModelTester()
{
    AnswerBlockModel model;
    // The tester follows the model's signals from here on, so it has to exist before the first
    // append. In QtTest mode a broken model rule becomes a test failure.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    for (const QString &token : tokensOf(QStringLiteral("streaming-sql-answer.md")))
        model.append(token);
    model.reset(QStringLiteral("Another answer\n- with a bullet"));
    model.reset(QString());
    QCOMPARE(model.rowCount(), 0);
}

void TestAnswerBlockModel::streamingAppendsRowsAndUpdatesOnlyTheLast()
{
    AnswerBlockModel model;
    int rowsBefore = 0;
    int updates = 0;
    int inserts = 0;
    // The handlers collect text instead of asserting: a QCOMPARE in a lambda would return from the
    // lambda alone, and the loop would go on.
    QStringList faults;
    // What a view knows, learnt from the signals alone: a change left unsignalled shows here.
    QStringList shown;
    // This handler and the next read model.blocks() during the signal, so the model must have its
    // blocks up to date before it emits.
    connect(&model, &QAbstractItemModel::dataChanged, this,
        [&](const QModelIndex &first, const QModelIndex &last) {
            ++updates;
            for (int row = first.row(); row <= last.row(); ++row)
                shown[row] = describe(model.blocks().at(row));
            // With 3 rows before the append, row 2 is the one that may change; a change to row 1,
            // or to rows 1-2, is a fault.
            if (first.row() != rowsBefore - 1 || last.row() != rowsBefore - 1)
                faults.append(QStringLiteral("rows %1-%2 changed with %3 rows")
                                  .arg(first.row())
                                  .arg(last.row())
                                  .arg(rowsBefore));
        });
    connect(&model, &QAbstractItemModel::rowsInserted, this, [&](const QModelIndex &, int first, int last) {
        ++inserts;
        for (int row = first; row <= last; ++row)
            shown.insert(row, describe(model.blocks().at(row)));
        // rowsBefore stays fixed during one append, so a second insert signal from the same token
        // would start beyond it and be a fault too.
        if (first != rowsBefore)
            faults.append(QStringLiteral("rows inserted at %1 of %2").arg(first).arg(rowsBefore));
    });
    const auto fault = [&] { faults.append(QStringLiteral("rows reset, removed, moved or laid out again")); };
    connect(&model, &QAbstractItemModel::modelReset, this, fault);
    connect(&model, &QAbstractItemModel::rowsRemoved, this, fault);
    connect(&model, &QAbstractItemModel::rowsMoved, this, fault);
    connect(&model, &QAbstractItemModel::layoutChanged, this, fault);

    QSignalSpy textChanges(&model, &AnswerBlockModel::textChanged);
    const QString fixture = QStringLiteral("migration-and-rate-limiter.md");
    const QStringList tokens = tokensOf(fixture);
    for (const QString &token : tokens) {
        // Taken before the append, since the handlers judge rows against it while append runs.
        rowsBefore = model.rowCount();
        model.append(token);
        // After a missed signal the copy can stay behind for all later tokens, so the first fault
        // is enough; the last 40 characters of the text tell where it arose.
        if (shown != describe(model.blocks()) && faults.isEmpty())
            faults.append(QStringLiteral("a change went unsignalled at: %1").arg(model.text().right(40)));
    }
    QCOMPARE(faults, QStringList());
    // Each token must announce the text once, even one that leaves the blocks as they were.
    QCOMPARE(textChanges.size(), tokens.size());
    QCOMPARE(describe(model.blocks()), describe(AnswerFormatter::format(answer_fixtures::read(fixture))));
    QCOMPARE(model.rowCount(), model.blocks().size());
    // Every insert signal brings at least one row and none is removed, so equal numbers mean one
    // row per signal.
    QCOMPARE(inserts, model.rowCount());
    QVERIFY(updates > 0);
}

void TestAnswerBlockModel::unchangedTailEmitsNothing()
{
    AnswerBlockModel model;
    model.reset(QStringLiteral("- first\n**Result:** done"));
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy inserts(&model, &QAbstractItemModel::rowsInserted);
    // Blanks at the end of a line are trimmed from its block, and the line breaks after them add
    // blank lines, which make no block. The last row comes out equal to what it was, so no signal
    // is due.
    model.append(QStringLiteral("  "));
    model.append(QStringLiteral("\n\n"));
    QCOMPARE(changes.size(), 0);
    QCOMPARE(inserts.size(), 0);
    QCOMPARE(model.rowCount(), 2);
}

// None of the new texts begins with the old one, so none can pass for a continuation. The shorter
// text is the near miss: it is the start of the old one and its first block is unchanged, yet the
// model must still reset.
void TestAnswerBlockModel::otherTextResets_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::newRow("paging to another answer") << "Answer one\n- a\n- b"
                                              << "Answer two";
    QTest::newRow("clearing") << "Answer one\n- a"
                              << "";
    QTest::newRow("a shorter text") << "Answer one\n- a"
                                    << "Answer one";
    QTest::newRow("an edited line") << "Answer one\n- a"
                                    << "Answer 1\n- a\n- b";
}

void TestAnswerBlockModel::otherTextResets()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    AnswerBlockModel model;
    model.reset(before);
    // Set up after the first reset, so that the one counted is the change from before to after.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserts(&model, &QAbstractItemModel::rowsInserted);
    model.reset(after);
    QCOMPARE(resets.size(), 1);
    QCOMPARE(inserts.size(), 0);
    QCOMPARE(model.text(), after);
    QCOMPARE(describe(model.blocks()), describe(AnswerFormatter::format(after)));
    QCOMPARE(model.rowCount(), model.blocks().size());
}

void TestAnswerBlockModel::rolesByName()
{
    AnswerBlockModel model;
    // Row 0 is a card and row 1 a code block whose fence is still open, which is why its code
    // keeps the last line break.
    model.reset(QStringLiteral("Action: **fast** fix\n```py\nx = 1\n"));
    QCOMPARE(model.rowCount(), 2);

    QCOMPARE(roleValue(model, 0, "kind").value<BlockKind>(), BlockKind::Star);
    QCOMPARE(roleValue(model, 0, "tone").value<Tone>(), Tone::Green);
    QCOMPARE(roleValue(model, 0, "label").toString(), "Action");
    const QVariantList spans = roleValue(model, 0, "spans").toList();
    QCOMPARE(spans.size(), 2);
    QCOMPARE(spans[0].toMap().value("kind").value<SpanKind>(), SpanKind::Bold);
    QCOMPARE(spans[0].toMap().value("text").toString(), "fast");
    QCOMPARE(spans[1].toMap().value("kind").value<SpanKind>(), SpanKind::Plain);
    QCOMPARE(spans[1].toMap().value("text").toString(), " fix");
    // The text of both spans joined, "fast" and " fix", without the bold marks.
    QCOMPARE(roleValue(model, 0, "plainText").toString(), "fast fix");
    QCOMPARE(roleValue(model, 0, "copyable").toBool(), false);

    QCOMPARE(roleValue(model, 1, "kind").value<BlockKind>(), BlockKind::Code);
    QCOMPARE(roleValue(model, 1, "language").toString(), "py");
    QCOMPARE(roleValue(model, 1, "code").toString(), "x = 1\n");
    QCOMPARE(roleValue(model, 1, "plainText").toString(), "x = 1\n");
    QCOMPARE(roleValue(model, 1, "complete").toBool(), false);
    QCOMPARE(roleValue(model, 1, "copyable").toBool(), true);
    QCOMPARE(roleValue(model, 1, "spans").toList(), QVariantList());

    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    // Closing the fence completes row 1 and drops the line break at the end of its code, so both
    // roles change under a single signal.
    model.append(QStringLiteral("```"));
    QCOMPARE(changes.size(), 1);
    QCOMPARE(changes[0][0].toModelIndex().row(), 1);
    QCOMPARE(roleValue(model, 1, "code").toString(), "x = 1");
    QCOMPARE(roleValue(model, 1, "complete").toBool(), true);
}

QTEST_GUILESS_MAIN(TestAnswerBlockModel)
#include "tst_answerblockmodel.moc"
