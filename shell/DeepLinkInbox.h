#pragma once

#include <QObject>
#include <QStringList>

namespace lumivale {

// Where "lumivale:" links reach the interface: those the program was started
// with and those a second start handed over. Each delivery is logged once,
// with any token value masked, and announced as one list.
class DeepLinkInbox : public QObject {
    Q_OBJECT
    Q_PROPERTY(QStringList current READ current NOTIFY urlsReceived)

public:
    using QObject::QObject;

    // The most recent list delivered (empty before any).
    QStringList current() const { return m_current; }

    void deliver(const QStringList &urls);

    // The links among a program's command-line arguments.
    static QStringList linksIn(const QStringList &arguments);
    // The URL with the value of every "...token=" query item replaced by "***".
    static QString masked(const QString &url);

signals:
    void urlsReceived(const QStringList &urls);

private:
    QStringList m_current;
};

} // namespace lumivale
