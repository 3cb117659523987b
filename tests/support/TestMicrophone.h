#pragma once

// Speech into the microphone of scripts/with-test-env.sh: espeak-ng says the
// line, sox turns it into the microphone's format (16 kHz 16-bit mono) with
// quiet around the words so that they end as one utterance, and a writer
// feeds it to the FIFO behind the default source.

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

namespace lumivale::test {

class TestMicrophone {
public:
    static QString fifo() { return qEnvironmentVariable("LUMIVALE_TEST_MIC_FIFO"); }
    static bool available() { return !fifo().isEmpty(); }

    // Starts saying the line; false when the speech could not be made.
    bool say(const QString &line)
    {
        const QString wav = m_dir.filePath(QStringLiteral("speech.wav"));
        const QString raw = m_dir.filePath(QStringLiteral("speech.raw"));
        if (QProcess::execute(QStringLiteral("espeak-ng"), { "-w", wav, line }) != 0)
            return false;
        if (QProcess::execute(QStringLiteral("sox"),
                { wav, "-t", "raw", "-r", "16000", "-c", "1", "-b", "16", "-e", "signed-integer", raw, "pad",
                    "0.5", "2" })
            != 0)
            return false;
        m_talker.start(QStringLiteral("sh"), { "-c", "cat \"$0\" > \"$1\"", raw, fifo() });
        return m_talker.waitForStarted();
    }
    bool finished() const { return m_talker.state() == QProcess::NotRunning; }

private:
    QTemporaryDir m_dir;
    QProcess m_talker;
};

} // namespace lumivale::test
