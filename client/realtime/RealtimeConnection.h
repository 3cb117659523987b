#pragma once

#include <QObject>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>

class QWebSocket;

namespace lumivale::realtime {

// The one socket of a live session. It reconnects 2000 ms after every close
// except 4001, 4002 and 4003, for ever, and forgets the socket it replaces so
// that socket's close can schedule nothing. An address that would carry the
// token in the clear to another machine is refused and not retried. Lives on
// the GUI thread: every send happens there.
class RealtimeConnection : public QObject {
    Q_OBJECT
public:
    static constexpr int reconnectDelayMs = 2000;
    static constexpr int closeGraceMs = 3000;
    // Builds the address afresh for every attempt (the device id is read each time).
    using AddressProvider = std::function<QUrl()>;

    explicit RealtimeConnection(QObject *parent = nullptr);
    ~RealtimeConnection() override;

    // Opens with a new address, replacing any socket and leaving the stopped state.
    void open(AddressProvider address, QString secretToMask);
    // After this nothing reconnects and a late close does nothing.
    void dispose();

    bool isOpen() const;
    void sendText(const QString &message);
    void sendBinary(const QByteArray &frame);

signals:
    void connected();
    void textReceived(const QString &message);

private:
    void connectNow();
    void closeSocket();
    void onDisconnected(QWebSocket *socket, int closeCode);
    QString masked(QString text) const;

    AddressProvider m_address;
    QString m_secret;
    std::unique_ptr<QWebSocket, void (*)(QWebSocket *)> m_socket;
    QTimer m_reconnect;
    bool m_disposed = false;
};

} // namespace lumivale::realtime
