/*
 * Pins down how AnswerFormatter turns answer text into blocks, and that reading it piece by piece
 * gives the same blocks as reading it whole. Tables of single lines and of fenced texts go through
 * the static format call and are compared as descriptions. The streaming test hands pieces to one
 * formatter's append and checks it against format after each, so it relies on the tables to vouch
 * for the whole parse. A last test makes sure that the large fixture, which the streaming rows
 * draw on, keeps the forms it is there for.
 */
#include "formatting/AnswerFormatter.h"

#include "tests/formatting/BlockDescription.h"
#include "tests/support/AnswerFixtures.h"

#include <QRandomGenerator>
#include <QTest>

using namespace lumivale::formatting;
using block_description::describe;

// Qt Test runs a slot once for each row added by the slot of the same name ending in _data, and
// QFETCH reads the row's columns by name.
class TestAnswerFormatter : public QObject {
    Q_OBJECT

private slots:
    void lines_data();
    void lines();
    void fences_data();
    void fences();
    void streamingMatchesWholeText_data();
    void streamingMatchesWholeText();
    void fixtureAnswerHasEveryForm();
};

// Each row is one line of an answer and the description of the single block it must give. The
// expected strings follow describe, so a changed format there has to be carried over here.
void TestAnswerFormatter::lines_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("block");

    // Cards: the word is a prefix, any case, with up to two "*" around it and an optional ":".
    QTest::newRow("word as prefix") << "Actions taken"
                                    << "star green Action: s taken";
    QTest::newRow("key takeaway") << "Key takeaway: be brief"
                                  << "star amber Key takeaway: be brief";
    QTest::newRow("bold label, colon inside") << "**Situation:** Reports timed out"
                                              << "star amber Situation: Reports timed out";
    // The stars around the label go with the label, while the later pair, in mid-line, still makes
    // a bold span.
    QTest::newRow("bold label, colon inside, bold text") << "**Result:** fell from **8 s** to 300 ms"
                                                         << "star purple Result: fell from b{8 s} to 300 ms";
    QTest::newRow("glued bold after a bare label") << "Result:**8 s** faster"
                                                   << "star purple Result: b{8 s} faster";
    // The label is written in its usual form whatever the case in the text. A dash is no separator
    // like the colon: it stays in the card's text and makes no bullet.
    QTest::newRow("capitals and a dash") << "TASK - lead the fix"
                                         << "star sky Task: - lead the fix";
    QTest::newRow("emphasised label") << "*Result*: cut by 40%"
                                      << "star purple Result: cut by 40%";
    QTest::newRow("recommendation") << "recommendation: measure"
                                    << "star amber Recommendation: measure";
    // The bold at the very end of the line comes out plain, its stars gone; the code span before
    // it is kept.
    QTest::newRow("card text formatted inline") << "Action: added `an index` and **fast**"
                                                << "star green Action: added c{an index} and fast";
    // U+017F, the long s, equals "s" under Unicode case folding, so a match by full folding would
    // wrongly make this a Situation card.
    QTest::newRow("letter folding to s is no match")
        << QString::fromUtf8("\u017Fituation: x") << QString::fromUtf8("paragraph: \u017Fituation: x");
    // One star more than a label may have, so the line is a paragraph, and the unpaired stars
    // vanish from its text.
    QTest::newRow("three stars are no card") << "***Situation"
                                             << "paragraph: Situation";

    QTest::newRow("numbered") << "1. First"
                              << "numbered 1: First";
    // All the blanks after the dot belong to the marker and not to the item's text.
    QTest::newRow("numbered, several digits and blanks") << "12.   Twelve"
                                                         << "numbered 12: Twelve";
    // A digit follows the dot where a list item needs a blank, so the number stays in the text.
    QTest::newRow("decimal number") << "1.5 million users"
                                    << "paragraph: 1.5 million users";
    QTest::newRow("no blank after the dot") << "2.Not a list item"
                                            << "paragraph: 2.Not a list item";

    QTest::newRow("dash bullet") << "- item"
                                 << "bullet: item";
    QTest::newRow("dot bullet") << "• dot"
                                << "bullet: dot";
    // A star with a blank after it is a bullet; without the blank, as in "*Result*" above, it can
    // open a label or emphasis.
    QTest::newRow("star bullet") << "* star"
                                 << "bullet: star";
    QTest::newRow("dash without blank") << "-not a bullet"
                                        << "paragraph: -not a bullet";

    QTest::newRow("say this heading") << "## Say this"
                                      << "heading amber: Say this";
    // The words that give a heading its amber tone are matched in any case, but the text keeps its
    // own capitals.
    QTest::newRow("spoken heading") << "### SPOKEN version"
                                    << "heading amber: SPOKEN version";
    QTest::newRow("plain heading") << "# Overview"
                                   << "heading: Overview";
    // Unlike a bullet or a number, a heading needs no blank after its marker.
    QTest::newRow("heading without blank") << "##Plan **now**"
                                           << "heading: Plan now";

    QTest::newRow("trimmed") << "   indented   "
                             << "paragraph: indented";
    QTest::newRow("every span") << "plain **bold** and `code` and *em*."
                                << "paragraph: plain b{bold} and c{code} and e{em}.";
    QTest::newRow("bold closing the line shown plain") << "**Tip** and **final**"
                                                       << "paragraph: b{Tip} and final";
    // The trim comes before the stars are removed, so the blank in front of them stays at the end
    // of the text.
    QTest::newRow("line ending in an opening **") << "ends in **"
                                                  << "paragraph: ends in ";
    // The blanks just inside the stars are dropped from the span, and those outside stay in the
    // plain text around it.
    QTest::newRow("bold and emphasis trimmed") << "a ** spaced ** b * x *"
                                               << "paragraph: a b{spaced} b e{x}";
    QTest::newRow("code keeps blanks and stars") << "` a*b `"
                                                 << "paragraph: c{ a*b }";
    // Any two single stars pair up, even a multiplication sign with a star inside a word: the span
    // runs from "3" to "a".
    QTest::newRow("emphasis between two lone stars") << "2 * 3 = 6, a*b"
                                                     << "paragraph: 2 e{3 = 6, a}b";
    QTest::newRow("stray star removed") << "a*b"
                                        << "paragraph: ab";
    // Code goes before bold: the stars between the backticks are text and open no span.
    QTest::newRow("bold inside code") << "`**x**` y"
                                      << "paragraph: c{**x**} y";
    // Two adjacent backticks make no empty code span. The first stays as text, the second pairs
    // with the next one after "and ", and the last two are left over. Unpaired backticks stay
    // visible, while unpaired stars are removed.
    QTest::newRow("backticks pair from the left") << "`` and ```"
                                                  << "paragraph: `c{ and }``";
    // The line is not blank, so it still gives a block, though one with no text left.
    QTest::newRow("only stars") << "***"
                                << "paragraph: ";
}

void TestAnswerFormatter::lines()
{
    QFETCH(QString, line);
    QFETCH(QString, block);
    // Comparing with a list of one also fails a line that gives no block or is split into several.
    QCOMPARE(describe(AnswerFormatter::format(line)), QStringList { block });
}

void TestAnswerFormatter::fences_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("blocks");

    // Trimming is at the end alone: the two blanks of indentation before print stay, which with
    // the one after the colon makes three in the description.
    QTest::newRow("closed fence, trailing blanks dropped")
        << "Intro\n```python\n  print(1)  \n\n```\nAfter"
        << QStringList { "paragraph: Intro", "code python:   print(1)", "paragraph: After" };
    // Without a tag the language is "code", hence the word twice: first the kind, then the
    // language.
    QTest::newRow("no tag") << "```\nx = 1\n```" << QStringList { "code code: x = 1" };
    QTest::newRow("tag characters") << "```objective-c_2\nx\n```" << QStringList { "code objective-c_2: x" };
    QTest::newRow("empty code") << "```\n```" << QStringList { "code code: " };
    // More code may still follow, so nothing is trimmed until the fence closes.
    QTest::newRow("open last fence, untrimmed")
        << "Text\n```cpp\nint a;\n  " << QStringList { "paragraph: Text", "open code cpp: int a;\\n  " };
    QTest::newRow("open fence, no code yet") << "```go\n" << QStringList { "open code go: " };
    // The fence opens at its line break. Until that arrives the tag may still grow, and the line
    // counts as a paragraph.
    QTest::newRow("open fence without its line break")
        << "Text\n```cpp" << QStringList { "paragraph: Text", "paragraph: ```cpp" };
    // A fence need not start a line: the text on either side of it becomes a block of its own.
    QTest::newRow("fence in mid-line, text right after it")
        << "See ```sh\nls -l\n``` then done"
        << QStringList { "paragraph: See", "code sh: ls -l", "paragraph: then done" };
    // With no opening fence, the last backticks close nothing, and having no line break after them
    // they open nothing either.
    QTest::newRow("blank before tag: no fence")
        << "``` python\nx\n```" << QStringList { "paragraph: ``` python", "paragraph: x", "paragraph: ```" };
    // Of the four backticks the first three end the code, and the fourth begins the text that
    // follows.
    QTest::newRow("first three backticks close")
        << "```\na````\nb" << QStringList { "code code: a", "paragraph: `", "paragraph: b" };
    // Inside code a tag has no meaning: the backticks close the block and "py" is left as text.
    // The final backticks lack a line break, so they open no new fence.
    QTest::newRow("a fence inside code closes it")
        << "```md\nuse ```py\n```" << QStringList { "code md: use", "paragraph: py", "paragraph: ```" };
    QTest::newRow("two fences") << "```js\na\n```\nmid\n```\nb\n```\n"
                                << QStringList { "code js: a", "paragraph: mid", "code code: b" };
    QTest::newRow("blank lines dropped") << "a\n\n   \nb" << QStringList { "paragraph: a", "paragraph: b" };
    QTest::newRow("carriage returns") << "a\r\n- b\r\n" << QStringList { "paragraph: a", "bullet: b" };
    QTest::newRow("empty") << "" << QStringList {};
}

void TestAnswerFormatter::fences()
{
    QFETCH(QString, text);
    QFETCH(QStringList, blocks);
    QCOMPARE(describe(AnswerFormatter::format(text)), blocks);
}

namespace {

// Splits by UTF-16 unit, so a character outside the basic plane would arrive in two halves.
QStringList characters(const QString &text)
{
    QStringList pieces;
    for (const QChar c : text)
        pieces.append(c);
    return pieces;
}

} // namespace

void TestAnswerFormatter::streamingMatchesWholeText_data()
{
    QTest::addColumn<QStringList>("pieces");

    const QString large = answer_fixtures::read(QStringLiteral("migration-and-rate-limiter.md"));
    const QString small = answer_fixtures::read(QStringLiteral("streaming-sql-answer.md"));
    QTest::newRow("large, by token") << answer_fixtures::splitIntoTokens(large);
    QTest::newRow("small, by token") << answer_fixtures::splitIntoTokens(small);
    QTest::newRow("small, by character") << characters(small);

    // Lines whose kind, tone or spans are decided late: after many characters of a
    // number, at the last words of a heading, by a fence at the end of a long line, or
    // by a delimiter long after the plain text began.
    const QString lateDecisions = QStringLiteral(
        "12345678901234567890. a number longer than a card word\n"
        "20240101 is a date, not a number\n"
        "## A heading that ends by asking you to say this\n"
        "## A heading that stays plain until the end\n"
        "Plain text that runs well past sixteen characters, then *turns* to **bold** and `code`\n"
        "An unclosed *star, then plain text long enough to settle ** twice\n"
        "A long paragraph line right before a fence```py\n"
        "print(1)\n"
        "```\n"
        "*Recommendation* keep it\n"
        "Key takeaway: be brief **");
    QTest::newRow("late decisions, by character") << characters(lateDecisions);
    QTest::newRow("late decisions, by token") << answer_fixtures::splitIntoTokens(lateDecisions);

    // Chunks that hold whole lines and fences at once, as when refreshes fall behind.
    QStringList chunks;
    // The fixed seed gives the same chunks on every run, so a failure can be repeated.
    QRandomGenerator random(11);
    for (QStringView rest = large; !rest.isEmpty();) {
        // The upper bound is exclusive: a chunk has 1 to 399 characters, and qMin cuts the last
        // one to what is left.
        const qsizetype size = qMin(rest.size(), qsizetype(random.bounded(1, 400)));
        chunks.append(rest.first(size).toString());
        rest = rest.sliced(size);
    }
    QTest::newRow("large, in uneven chunks") << chunks;
}

// After every piece the blocks equal a whole parse of the text so far, and no finished
// block has been rebuilt: its text is still the very same storage.
void TestAnswerFormatter::streamingMatchesWholeText()
{
    QFETCH(QStringList, pieces);

    // Qt's strings and lists share their data when copied, so an unchanged address means that the
    // content was not built again. Code blocks are known by their code, all others by their spans.
    const auto storage = [](const Block &block) -> const void * {
        return block.kind == BlockKind::Code ? static_cast<const void *>(block.code.constData())
                                             : static_cast<const void *>(block.spans.constData());
    };
    AnswerFormatter formatter;
    // The entry at index i is the address that row i had when it was first seen finished.
    QList<const void *> finished;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        formatter.append(pieces[i]);
        const QList<Block> &blocks = formatter.blocks();
        const QList<Block> whole = AnswerFormatter::format(formatter.text());
        // The descriptions come first as they read better in a failure, but they leave out some
        // fields, such as the tone of a code block. If they agree although the blocks differ,
        // QFAIL still stops the test.
        if (blocks != whole) {
            QCOMPARE(describe(blocks), describe(whole));
            QFAIL(qPrintable(QStringLiteral("blocks differ from a whole parse after piece %1").arg(i)));
        }
        // A finished block may not become unfinished again, and at most one, the last, may still
        // be open to change. A model can rely on this to update its last row alone.
        QVERIFY(formatter.finishedCount() >= finished.size());
        QVERIFY(blocks.size() - formatter.finishedCount() <= 1);
        for (qsizetype row = 0; row < finished.size(); ++row)
            QVERIFY2(
                storage(blocks[row]) == finished[row], qPrintable(QStringLiteral("row %1 rebuilt").arg(row)));
        // New rows are added after the check above, so each address is first compared at the next
        // piece.
        for (qsizetype row = finished.size(); row < formatter.finishedCount(); ++row)
            finished.append(storage(blocks[row]));
    }
}

// Guards the fixture rather than the parser: if it lost a form, the streaming rows would still
// pass but test less.
void TestAnswerFormatter::fixtureAnswerHasEveryForm()
{
    const QString text = answer_fixtures::read(QStringLiteral("migration-and-rate-limiter.md"));
    QVERIFY(answer_fixtures::splitIntoTokens(text).size() > 3800);
    const QList<Block> blocks = AnswerFormatter::format(text);

    QStringList codeLanguages;
    QStringList cardLabels;
    QStringList amberHeadings;
    for (const Block &block : blocks) {
        if (block.kind == BlockKind::Code) {
            QVERIFY(block.complete);
            // Every code block is listed, while card labels are listed once each in order of first
            // appearance, so repeated cards do not matter to the comparison below.
            codeLanguages.append(block.language);
        } else if (block.kind == BlockKind::Star && !cardLabels.contains(block.label)) {
            cardLabels.append(block.label);
        } else if (block.kind == BlockKind::Heading && block.tone == Tone::Amber) {
            amberHeadings.append(describe(block));
        }
    }
    // Exact and in order, so a fence closed too early or missed shows up here as an extra or
    // absent language.
    QCOMPARE(codeLanguages, (QStringList { "python", "cpp" }));
    QCOMPARE(describe(blocks.first()), "heading: Leading the billing migration");
    QCOMPARE(cardLabels,
        (QStringList { "Situation", "Task", "Action", "Result", "Key takeaway", "Recommendation" }));
    QCOMPARE(amberHeadings,
        (QStringList { "heading amber: Say this",
            "heading amber: Spoken version of the rate limiter (thirty "
            "seconds)" }));
    const auto count = [&](BlockKind kind) {
        return std::count_if(
            blocks.cbegin(), blocks.cend(), [&](const Block &block) { return block.kind == kind; });
    };
    // Lower bounds, so list items can be added to the fixture without a change here.
    QVERIFY(count(BlockKind::Numbered) >= 16);
    QVERIFY(count(BlockKind::Bullet) >= 20);
    QCOMPARE(describe(blocks.last()), "paragraph: Good luck — you've got this. Remember to breathe");
}

QTEST_GUILESS_MAIN(TestAnswerFormatter)
#include "tst_answerformatter.moc"
