#pragma once

#include "tests/support/X11Probe.h"

#include <QProcess>
#include <QTest>

namespace lumivale::testing {

// The "meeting": a window of another process (typing_target) that holds the
// keyboard and prints whatever is typed into it. Its first line names its
// window.
class MeetingWindow {
public:
    ~MeetingWindow()
    {
        m_process.kill();
        m_process.waitForFinished();
    }

    // Starts it, puts the pointer over it and waits until it has the keyboard.
    bool start()
    {
        m_process.start(QStringLiteral(TYPING_TARGET), {});
        if (!m_process.waitForStarted()
            || !QTest::qWaitFor([this] { return text().contains(QLatin1Char('\n')); }, 20000))
            return false;
        m_id = m_text.section(QLatin1Char(' '), 1).trimmed();
        m_text.clear();
        x11::movePointer({ 300, 250 });
        return QTest::qWaitFor([this] { return x11::focusedWindow() == m_id; }, 10000);
    }

    QString id() const { return m_id; }
    // What was typed into it since the last clear.
    QString text()
    {
        m_text += QString::fromUtf8(m_process.readAllStandardOutput());
        return m_text;
    }
    void clear()
    {
        text();
        m_text.clear();
    }

private:
    QProcess m_process;
    QString m_id;
    QString m_text;
};

} // namespace lumivale::testing
