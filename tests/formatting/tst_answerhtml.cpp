/*
 * Runs text through AnswerFormatter::format and then answerHtml, and checks the HTML that comes
 * out. One case puts markup into plain text, bold, inline code and code blocks and expects it back
 * escaped; the other pins the exact output for a sample with several kinds of block.
 */
#include "formatting/AnswerFormatter.h"
#include "formatting/AnswerHtml.h"

#include <QTest>

using namespace lumivale::formatting;

class TestAnswerHtml : public QObject {
    Q_OBJECT

private slots:
    void answerTextIsEscaped();
    void blocksKeepTheirForm();
};

void TestAnswerHtml::answerTextIsEscaped()
{
    const QString hostile = QStringLiteral("<script>alert(1)</script> **<b onclick=\"x()\">%1</b>** %2 end\n"
                                           "Action: `<img src=x onerror=alert(1)>`\n"
                                           "```html\n</code></pre><script>steal()</script>\n```\n"
                                           "```\"><svg onload=alert(1)>\n");
    const QString html = answerHtml(AnswerFormatter::format(hostile));

    // Each entry is an opening tag without its end, so the tag is caught whatever attributes
    // follow it.
    for (const char *forbidden : { "<script", "<img", "<b ", "<svg" })
        QVERIFY2(!html.contains(QLatin1String(forbidden)), forbidden);
    QVERIFY(html.contains(QStringLiteral("&lt;script&gt;alert(1)&lt;/script&gt;")));
    // Placeholders in the answer are text, not slots of the template.
    QVERIFY(html.contains(
        QStringLiteral("<strong>&lt;b onclick=&quot;x()&quot;&gt;%1&lt;/b&gt;</strong> %2 end")));
    QVERIFY(html.contains(QStringLiteral("<code>&lt;img src=x onerror=alert(1)&gt;</code>")));
    QVERIFY(html.contains(QStringLiteral(
        "<pre><code>&lt;/code&gt;&lt;/pre&gt;&lt;script&gt;steal()&lt;/script&gt;</code></pre>")));
}

void TestAnswerHtml::blocksKeepTheirForm()
{
    // "Actions taken" shows that the label is matched without a word boundary: "Action" becomes
    // the badge and "s taken" stays as text. The numbered item keeps the 3 it was written with.
    const QString text
        = QStringLiteral("## Say this\nActions taken\n3. Third\n- item\nplain *em*\n```py\nx\n```");
    QCOMPARE(answerHtml(AnswerFormatter::format(text)),
        QStringLiteral(
            "<h3 class=\"answer-heading tone-amber\">Say this</h3>\n"
            "<div class=\"answer-card tone-green\"><span class=\"answer-badge\">ACTION</span>"
            "<p>s taken</p></div>\n"
            "<div class=\"answer-numbered\"><span class=\"answer-number\">3</span><p>Third</p></div>\n"
            "<div class=\"answer-bullet\"><p>item</p></div>\n"
            "<p class=\"answer-paragraph\">plain <em>em</em></p>\n"
            "<figure class=\"answer-code\"><figcaption>PY</figcaption><pre><code>x</code></pre>"
            "</figure>\n"));
}

QTEST_GUILESS_MAIN(TestAnswerHtml)
#include "tst_answerhtml.moc"
