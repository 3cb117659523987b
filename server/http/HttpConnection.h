#pragma once

#include "server/http/HttpLimits.h"
#include "server/http/RequestReader.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <deque>

class QTcpSocket;

namespace lumivale::server {

class HttpServer;

// One client connection: reads whatever the socket holds for as long as the
// request reader has room, hands complete requests to the server, and writes
// the answers in the order the requests came, however late each is ready.
// Every limit and timeout holds before a byte of a body is buffered. It
// deletes itself when the connection ends.
class HttpConnection : public QObject {
    Q_OBJECT
public:
    HttpConnection(QTcpSocket *socket, const HttpLimits &limits, HttpServer &server);

    QTcpSocket *socket() const { return m_socket; }
    // Idle or still receiving a head, with nothing owed to it: the first to
    // go when the server runs out of connections.
    bool isWaitingForRequest() const;
    // Places one answer in its request's slot: its status line and header
    // lines (each ending in CRLF), and its body.
    void answer(quint64 slot, const QByteArray &headLines, const QByteArray &body);

private:
    enum class State { ReadingHead, ReadingBody, Closing };
    struct Slot {
        quint64 id;
        QByteArray bytes;
        bool ready = false;
        bool closesConnection = false;
    };

    void readAvailable();
    // Takes every request the reader can make of what has arrived; false
    // when nothing more should be read for now.
    bool takeRequests();
    // A head is in: false when it leaves this connection (an upgrade).
    bool beginBody();
    void handOffUpgrade();
    void refuse(int status, const QString &message);
    quint64 openSlot(bool closesConnection);
    void writeReadyAnswers();
    void closeGracefully();
    void armTimer();
    void onTimeout();

    QTcpSocket *m_socket;
    const HttpLimits &m_limits;
    HttpServer &m_server;
    State m_state = State::ReadingHead;
    RequestReader m_reader;
    bool m_firstRequest = true;
    bool m_inTransaction = false;
    std::deque<Slot> m_slots;
    quint64 m_nextSlot = 0;
    QTimer m_timer;
    bool m_lingering = false;

    static constexpr int kLingerMs = 2000;
};

} // namespace lumivale::server
