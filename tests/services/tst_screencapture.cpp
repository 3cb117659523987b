/*
 * Drives ScreenCapture with small shell scripts in place of the capture tool and checks what it
 * answers and what it leaves on disk. A script stands in for one way the tool can behave: failing,
 * dying, writing nothing or writing a file. Before every test row TMPDIR is pointed at a fresh
 * directory, so the capture's private directory lands there and leftovers can be listed;
 * afterwards the old value is put back.
 */
#include "services/ScreenCapture.h"
#include "tests/support/FakeTools.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

using lumivale::CaptureTool;
using lumivale::CommandReply;
using lumivale::ScreenCapture;

namespace {

const QString toolName = QStringLiteral("lumivale-screencap");

// The buffer writes straight into the byte array, which then holds a complete JPEG to compare byte
// for byte.
QByteArray smallJpeg()
{
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return bytes;
}

} // namespace

// The capture algorithm against stand-in tools: each row is the tool's
// script ($1 is the fixed argument, $2 the output file) and the answer.
class TestScreenCapture : public QObject {
    Q_OBJECT

private slots:
    // Qt calls this before each data row too, so leftovers of one row cannot be mistaken for those
    // of another.
    void init()
    {
        m_tmp.reset(new QTemporaryDir);
        m_savedTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", m_tmp->path().toLocal8Bit());
    }

    void cleanup()
    {
        // TMPDIR is restored before the directory is deleted, so it does not point at a path that
        // is gone.
        qputenv("TMPDIR", m_savedTmp);
        m_tmp.reset();
    }

    void answersErrorsAndLeavesNothingBehind_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<QString>("expectedErrorStart");
        // True where the whole message is known. False where it ends in a detail from the system,
        // so the fixed start is compared and some text must follow it.
        QTest::addColumn<bool>("exactError");

        QTest::newRow("tool missing") << QByteArray() << "screencapture invocation failed: " << false;
        QTest::newRow("exit 1") << QByteArray("exit 1") << "screencapture failed to capture screen" << true;
        // A file does exist here, but the exit code decides: the partial content must not be
        // answered, and it must be removed.
        QTest::newRow("exit 1 after writing") << QByteArray("echo partial > \"$2\"; exit 1")
                                              << "screencapture failed to capture screen" << true;
        QTest::newRow("exit 1 with a reason")
            << QByteArray("echo 'cannot connect to the X server' >&2; exit 1")
            << "screencapture failed to capture screen: cannot connect to the X server" << true;
        // The shell kills itself, so there is no normal exit code; the answer must be the same as
        // for a plain failure.
        QTest::newRow("killed") << QByteArray("kill -9 $$") << "screencapture failed to capture screen"
                                << true;
        QTest::newRow("exit 0 without file")
            << QByteArray("exit 0") << "Failed to read screenshot file: " << false;
    }

    void answersErrorsAndLeavesNothingBehind()
    {
        QFETCH(QByteArray, script);
        QFETCH(QString, expectedErrorStart);
        QFETCH(bool, exactError);

        // Without a script nothing is added, which is the "tool missing" row.
        FakeTools tools;
        if (!script.isEmpty())
            tools.add(toolName, script);
        const CommandReply reply = ScreenCapture({ toolName, { QStringLiteral("-x") }, {} }).capture();

        QVERIFY(!reply.ok());
        if (exactError)
            QCOMPARE(reply.error(), expectedErrorStart);
        else
            QVERIFY2(reply.error().startsWith(expectedErrorStart) && reply.error() != expectedErrorStart,
                qPrintable(reply.error()));
        QCOMPARE(captureLeftovers(), QStringList());
    }

    void answersTheFileAsPaddedBase64FromAPrivateDirectory()
    {
        const QByteArray jpeg = smallJpeg();
        FakeTools tools;
        QFile fixture(tools.filePath(QStringLiteral("fixture.jpg")));
        QVERIFY(fixture.open(QIODevice::WriteOnly));
        fixture.write(jpeg);
        fixture.close();
        const QString record = tools.filePath(QStringLiteral("record"));
        // The script records three lines: the fixed argument, the access mode of the output file's
        // directory, and the output path. Then it copies the fixture there. The two-argument arg()
        // fills both places in one pass, and the %a for stat is not a Qt place marker, so it
        // reaches the shell unchanged.
        tools.add(toolName,
            QStringLiteral("echo \"$1\" > '%1'; stat -c %a \"$(dirname \"$2\")\" >> '%1'; "
                           "echo \"$2\" >> '%1'; cp '%2' \"$2\"")
                .arg(record, fixture.fileName())
                .toLocal8Bit());

        const CommandReply reply = ScreenCapture({ toolName, { QStringLiteral("-x") }, {} }).capture();

        QVERIFY2(reply.ok(), qPrintable(reply.error()));
        const QByteArray text = reply.value().toString().toLatin1();
        // Padded Base64 comes in groups of four characters; without padding most lengths would
        // fail this.
        QCOMPARE(text.size() % 4, 0);
        // The strict mode rejects foreign characters such as line breaks, which the plain
        // fromBase64 would skip silently.
        const auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
        QVERIFY(decoded);
        QCOMPARE(*decoded, jpeg);
        QVERIFY((*decoded).startsWith("\xFF\xD8"));

        QFile recorded(record);
        QVERIFY(recorded.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = recorded.readAll().trimmed().split('\n');
        QCOMPARE(lines.value(0), QByteArray("-x"));
        // Mode 700 lets nobody but the owner list or enter the directory while the picture lies in
        // it.
        QCOMPARE(lines.value(1), QByteArray("700"));
        QVERIFY2(
            lines.value(2).startsWith(m_tmp->path().toLocal8Bit() + "/lumivale-capture-"), lines.value(2));
        QVERIFY(!QFile::exists(QString::fromLocal8Bit(lines.value(2))));
        QCOMPARE(captureLeftovers(), QStringList());
    }

    void prefersTheToolInItsOwnDirectoryOverThePath()
    {
        FakeTools pathTools;
        // The tool on PATH fails, so a successful reply can only come from the one in the given
        // directory.
        pathTools.add(toolName, "exit 1");
        QTemporaryDir ownDir;
        QFile own(ownDir.filePath(toolName));
        QVERIFY(own.open(QIODevice::WriteOnly));
        // There is no fixed argument in this test, so the output file is $1 and not $2.
        own.write("#!/bin/sh\necho ok > \"$1\"\n");
        own.close();
        // The file is created without execute permission, and it could not be started without it.
        own.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

        const CommandReply reply = ScreenCapture({ toolName, {}, { ownDir.path() } }).capture();
        QVERIFY2(reply.ok(), qPrintable(reply.error()));
        // Three bytes of text come back as they are, so the capture does not check that the file
        // is a picture.
        QCOMPARE(QByteArray::fromBase64(reply.value().toString().toLatin1()), QByteArray("ok\n"));
    }

private:
    QStringList captureLeftovers() const
    {
        // Hidden entries and plain files count too, so a stray file is noticed as well as a
        // directory.
        return QDir(m_tmp->path())
            .entryList({ QStringLiteral("lumivale-capture-*") },
                QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

    // Held by pointer so that init can replace the directory for every row.
    std::unique_ptr<QTemporaryDir> m_tmp;
    QByteArray m_savedTmp;
};

QTEST_GUILESS_MAIN(TestScreenCapture)
#include "tst_screencapture.moc"
