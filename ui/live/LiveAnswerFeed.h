#pragma once

#include "client/realtime/RealAudioSession.h"
#include "formatting/AnswerBlockModel.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace lumivale {

// Carries the live engine's shown answer into an answer panel's blocks, in
// C++: a refresh that grew the answer hands over only its new tail, which is
// all the blocks format and redraw; any other change (a new question, paging,
// a status line) lays the blocks out afresh. Set both ends once; the answer
// itself never passes through QML.
class LiveAnswerFeed : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(
        lumivale::realtime::RealAudioSession *session READ session WRITE setSession NOTIFY sessionChanged)
    Q_PROPERTY(
        lumivale::formatting::AnswerBlockModel *blocks READ blocks WRITE setBlocks NOTIFY blocksChanged)

public:
    using QObject::QObject;
    // The blocks may outlive the feed; they stop hearing from the session with it.
    ~LiveAnswerFeed() override;

    realtime::RealAudioSession *session() const { return m_session; }
    void setSession(realtime::RealAudioSession *session);
    formatting::AnswerBlockModel *blocks() const { return m_blocks; }
    void setBlocks(formatting::AnswerBlockModel *blocks);

signals:
    void sessionChanged();
    void blocksChanged();

private:
    void connectEnds();

    QPointer<realtime::RealAudioSession> m_session;
    QPointer<formatting::AnswerBlockModel> m_blocks;
    QMetaObject::Connection m_grew;
    QMetaObject::Connection m_replaced;
};

} // namespace lumivale
