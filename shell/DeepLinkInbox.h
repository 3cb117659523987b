#pragma once

#include <QObject>
#include <QStringList>

namespace lumivale {

// Where "lumivale:" links reach the interface: those the program was started
// with, those a second start handed over, and those the desktop opens in the
// running program as an event (macOS sends its URL-open events this way,
// never on the command line). Each delivery is logged once, with any token
// value masked, and announced as one list.
class DeepLinkInbox : public QObject {
    Q_OBJECT
    Q_PROPERTY(QStringList current READ current NOTIFY urlsReceived)

public:
    using QObject::QObject;

    // The most recent list delivered (empty before any).
    QStringList current() const { return m_current; }

    void deliver(const QStringList &urls);
    // Delivers the links of the URL-open events the application receives.
    void watchUrlOpenEvents(QObject *application);

    // The links among a program's command-line arguments.
    static QStringList linksIn(const QStringList &arguments);
    // The URL with the value of every "...token=" query item replaced by "***".
    static QString masked(const QString &url);

signals:
    void urlsReceived(const QStringList &urls);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QStringList m_current;
};

} // namespace lumivale
