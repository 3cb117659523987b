#pragma once

#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// Collects every log line written while it lives ("warning: text", ...),
// so a test can wait for a line that arrives asynchronously and check that
// something (a token) never appeared. Lines still reach the console.
class LogCapture {
public:
    LogCapture() { s_previous = qInstallMessageHandler(&LogCapture::handle); }
    ~LogCapture()
    {
        qInstallMessageHandler(s_previous);
        QMutexLocker lock(&mutex());
        lines().clear();
    }

    QStringList all() const
    {
        QMutexLocker lock(&mutex());
        return lines();
    }

    bool contains(const QRegularExpression &pattern) const { return !all().filter(pattern).isEmpty(); }

    bool mentions(const QString &text) const { return !all().filter(text).isEmpty(); }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        static const char *const names[] = { "debug", "warning", "critical", "fatal", "info" };
        {
            QMutexLocker lock(&mutex());
            lines().append(QString::fromLatin1(names[type]) + QStringLiteral(": ") + message);
        }
        if (s_previous)
            s_previous(type, context, message);
    }

    static QMutex &mutex()
    {
        static QMutex m;
        return m;
    }
    static QStringList &lines()
    {
        static QStringList l;
        return l;
    }
    static inline QtMessageHandler s_previous = nullptr;
};
