#pragma once

#include "client/realtime/QAHistoryModel.h"
#include "client/realtime/TranscriptModel.h"

#include <QObject>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace lumivale {

// The live HUD's small rules, for its screens and tests alike.
class HudRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static constexpr int clickThroughMargin = 16;

    using QObject::QObject;

    // The account line: `email`, else `user_email`, of the token's payload (its second
    // "."-separated part, base64url JSON); empty when there is none or it cannot be read.
    Q_INVOKABLE static QString accountEmail(const QString &token);
    Q_INVOKABLE static QString accountLine(const QString &token);
    // MM:SS, minutes growing past 99.
    Q_INVOKABLE static QString elapsedText(int seconds);
    // The three level-meter bars' heights in px.
    Q_INVOKABLE static QVariantList levelBars(bool speaking, qreal volume);
    // The click-through button's rectangle grown by the margin, kept inside the page's top-left.
    Q_INVOKABLE static QVariantMap clickableArea(qreal left, qreal top, qreal width, qreal height);
    // The connection indicator's words for the engine's state.
    Q_INVOKABLE static QString connectionText(int state, int attempt, int refusalCode, const QString &reason);
    // "green" connected, "rose" refused, "amber" on the way.
    Q_INVOKABLE static QString connectionTone(int state);
    // The toast of a screen read that got no image: the platform's reason when it gave one.
    Q_INVOKABLE static QString captureFailedToast(const QString &reason);

    // What End saves: the transcript text by the first rule that applies, and the suggestions.
    Q_INVOKABLE static QString sessionTranscript(lumivale::realtime::TranscriptModel *transcript,
        lumivale::realtime::QAHistoryModel *history, const QString &question, const QString &answer);
    Q_INVOKABLE static QVariantList suggestions(lumivale::realtime::QAHistoryModel *history);
};

} // namespace lumivale
