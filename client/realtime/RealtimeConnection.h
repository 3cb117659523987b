#pragma once

#include <QObject>
#include <QTimer>
#include <QUrl>
#include <QtQmlIntegration>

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
    QML_ELEMENT
    QML_UNCREATABLE("Owned by RealAudioSession; read for its State values")
public:
    // What the HUD's connection indicator shows.
    enum class State {
        Connecting, // the first attempt with an address
        Connected,
        Reconnecting, // lost or not reached; attempt n is due or under way
        Refused, // closed for good by the service, or an address that would leak the token
    };
    Q_ENUM(State)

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
    State state() const { return m_state; }
    // Reconnection attempts since the connection was last open; 0 while open.
    int reconnectAttempt() const { return m_reconnectAttempt; }
    // Why the connection was refused: the service's close reason, or ours.
    const QString &refusalReason() const { return m_refusalReason; }
    // The service's close code of a refusal; 0 when the refusal is ours.
    int refusalCode() const { return m_refusalCode; }
    void sendText(const QString &message);
    void sendBinary(const QByteArray &frame);

signals:
    void connected();
    void textReceived(const QString &message);
    void stateChanged();

private:
    void connectNow();
    void closeSocket();
    void onDisconnected(QWebSocket *socket, int closeCode, const QString &closeReason);
    void scheduleReconnect();
    void setState(State state, QString refusalReason = {}, int refusalCode = 0);
    QString masked(QString text) const;

    AddressProvider m_address;
    QString m_secret;
    std::unique_ptr<QWebSocket, void (*)(QWebSocket *)> m_socket;
    QTimer m_reconnect;
    bool m_disposed = false;
    State m_state = State::Connecting;
    int m_reconnectAttempt = 0;
    QString m_refusalReason;
    int m_refusalCode = 0;
};

} // namespace lumivale::realtime
