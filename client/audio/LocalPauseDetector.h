#pragma once

#include <QObject>
#include <QStringList>
#include <QTimer>

namespace lumivale::audio {

// While the service cannot hear us, decides from the user's final phrases
// when a spoken question is finished: 2000 ms after the last phrase the
// pending phrases are joined and, if they read as a question, handed on.
class LocalPauseDetector : public QObject {
    Q_OBJECT
public:
    static constexpr int pauseMs = 2000;

    explicit LocalPauseDetector(QObject *parent = nullptr);

    void addPhrase(const QString &phrase);
    // Speech resumed: wait for the next pause; the pending phrases stay.
    void speechResumed() { m_timer.stop(); }
    void reset();

    // A trailing "?" or one of the question openers as a plain prefix (so
    // "Cancel" counts, as "can" would).
    static bool looksLikeQuestion(const QString &text);

signals:
    void statusChanged(const QString &status);
    void questionReady(const QString &question);

private:
    void pauseElapsed();

    QStringList m_pending;
    QTimer m_timer;
};

} // namespace lumivale::audio
