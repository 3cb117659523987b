/*
 * Turns the live session's state into the words, bar heights, rectangles and lists that the HUD
 * shows or saves. The connection helpers take plain ints, cast them back to the engine's enums and
 * have a fallback for values they do not list. The functions that read the transcript and history
 * models walk the entries anew on each call and treat a null model like an empty one. No state is
 * kept between calls.
 */
#include "ui/live/HudRules.h"

#include "client/realtime/QAHistoryModel.h"
#include "client/realtime/RealtimeConnection.h"
#include "client/realtime/TranscriptModel.h"
#include "protocol/CloseCodes.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace lumivale {

QString HudRules::accountEmail(const QString &token)
{
    const QStringList parts = token.split(QLatin1Char('.'));
    // Two parts are enough: a third one is neither required nor looked at.
    if (parts.size() < 2)
        return {};
    // Without the abort flag Qt would skip illegal characters and hand back garbled bytes instead
    // of an error.
    const auto decoded = QByteArray::fromBase64Encoding(
        parts.at(1).toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return {};
    // Text that is not a JSON object gives an empty object here, so both lookups end in an empty
    // string rather than a failure. An `email` that is not a string also reads as empty and lets
    // `user_email` take over.
    const QJsonObject payload = QJsonDocument::fromJson(*decoded).object();
    const QString email = payload.value(QLatin1String("email")).toString();
    return email.isEmpty() ? payload.value(QLatin1String("user_email")).toString() : email;
}

// A fixed placeholder stands in when accountEmail finds nothing, so the line is never blank.
QString HudRules::accountLine(const QString &token)
{
    const QString email = accountEmail(token);
    return email.isEmpty() ? QStringLiteral("account@lumivale.app") : email;
}

// The width of 2 is a minimum, so 75 seconds give "01:15" and 6000 give "100:00"; there is no
// hours field.
QString HudRules::elapsedText(int seconds)
{
    return QStringLiteral("%1:%2")
        .arg(seconds / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// Silence shows a fixed pattern; speech gives each bar its own slope, floor and ceiling, so the
// three do not move in step.
QVariantList HudRules::levelBars(bool speaking, qreal volume)
{
    if (!speaking)
        return { 6.0, 10.0, 5.0 };
    // At volume 0.5 the bars are 13, 16 (18 before its ceiling) and 11. Volume 0 already gives 4,
    // 6 and 4, so the floors matter only for a negative volume.
    return { std::max(4.0, std::min(14.0, 18 * volume + 4)), std::max(6.0, std::min(16.0, 24 * volume + 6)),
        std::max(4.0, std::min(12.0, 14 * volume + 4)) };
}

// The size grows by two margins because the corner moves out by one: left 100 and width 40 give x
// 84 and width 72, which ends 16 past the old right edge.
QVariantMap HudRules::clickableArea(qreal left, qreal top, qreal width, qreal height)
{
    return { { QStringLiteral("x"), std::max(0.0, left - clickThroughMargin) },
        { QStringLiteral("y"), std::max(0.0, top - clickThroughMargin) },
        { QStringLiteral("width"), width + 2 * clickThroughMargin },
        { QStringLiteral("height"), height + 2 * clickThroughMargin } };
}

// Works in two stages: a state other than Refused has its own words, while Refused goes on to the
// close code. `attempt` is used only when reconnecting, `reason` only when no close code has words
// of its own.
QString HudRules::connectionText(int state, int attempt, int refusalCode, const QString &reason)
{
    using State = realtime::RealtimeConnection::State;
    using protocol::CloseCode;
    switch (State(state)) {
    case State::Connecting:
        return QStringLiteral("Connecting...");
    case State::Connected:
        return QStringLiteral("Connected");
    case State::Reconnecting:
        return QStringLiteral("Reconnecting (attempt %1)...").arg(attempt);
    case State::Refused:
        break;
    }
    switch (CloseCode(refusalCode)) {
    case CloseCode::InvalidToken:
        return QStringLiteral("Disconnected: signed out");
    case CloseCode::SessionCompleted:
        return QStringLiteral("Disconnected: session finished");
    case CloseCode::SessionForbidden:
        return QStringLiteral("Disconnected: session not yours");
    case CloseCode::Replaced:
        return QStringLiteral("Disconnected: opened elsewhere");
    // Has no wording of its own, so it shares the general text with the reason, as does a code the
    // enum does not list.
    case CloseCode::NotReading:
        break;
    }
    return QStringLiteral("Disconnected: %1").arg(reason);
}

// Amber is the fallback, so it covers Connecting, Reconnecting and any value outside the enum.
QString HudRules::connectionTone(int state)
{
    using State = realtime::RealtimeConnection::State;
    return State(state) == State::Connected ? QStringLiteral("green")
        : State(state) == State::Refused    ? QStringLiteral("rose")
                                            : QStringLiteral("amber");
}

// A reason of blanks alone counts as none, which avoids a message ending in a bare colon.
QString HudRules::captureFailedToast(const QString &reason)
{
    const QString trimmed = reason.trimmed();
    return trimmed.isEmpty() ? QStringLiteral("⚠️ Screen capture failed.")
                             : QStringLiteral("⚠️ Screen capture failed: %1").arg(trimmed);
}

// Takes the first source that has something and never mixes them: the transcript, then the
// question history, then the single question and answer passed in.
QString HudRules::sessionTranscript(realtime::TranscriptModel *transcript, realtime::QAHistoryModel *history,
    const QString &question, const QString &answer)
{
    if (transcript && transcript->count() > 0) {
        QStringList lines;
        for (const realtime::TranscriptEntry &entry : transcript->entries()) {
            const QString text = entry.text.trimmed();
            if (text.isEmpty())
                continue;
            // "You" becomes the candidate and an unnamed speaker the interviewer; other names
            // stay. An entry by "You" at 00:12 saying " Hello " becomes "[00:12] Candidate:
            // Hello".
            const QString speaker = entry.speaker == QLatin1String("You") ? QStringLiteral("Candidate")
                : entry.speaker.isEmpty()                                 ? QStringLiteral("Interviewer")
                                                                          : entry.speaker;
            const QString time
                = entry.timestamp.isEmpty() ? QString() : QStringLiteral("[%1] ").arg(entry.timestamp);
            lines.append(time + speaker + QStringLiteral(": ") + text);
        }
        return lines.join(QLatin1Char('\n'));
    }
    if (history && history->count() > 0) {
        QStringList exchanges;
        // The candidate said nothing of a failure's text: only the question stays.
        for (const realtime::QAEntry &entry : history->entries())
            exchanges.append(entry.failed
                    ? QStringLiteral("Interviewer: %1").arg(entry.question)
                    : QStringLiteral("Interviewer: %1\nCandidate: %2").arg(entry.question, entry.answer));
        return exchanges.join(QStringLiteral("\n\n"));
    }
    // One of the two texts is enough, and a missing question gets a general title. Both go in
    // through a single arg() call, so a "%2" inside the question stays as typed; chained calls
    // would replace it with the answer.
    if (!question.isEmpty() || !answer.isEmpty())
        return QStringLiteral("Interviewer: %1\nCandidate: %2")
            .arg(question.isEmpty() ? QStringLiteral("Interview Question") : question, answer);
    return {};
}

QVariantList HudRules::suggestions(realtime::QAHistoryModel *history)
{
    QVariantList list;
    if (!history)
        return list;
    // A failure's text ("⚠️ …") is no suggestion: the portal would show it as one.
    for (const realtime::QAEntry &entry : history->entries()) {
        if (entry.failed)
            continue;
        QVariantMap suggestion { { QStringLiteral("question"), entry.question },
            { QStringLiteral("answer"), entry.answer }, { QStringLiteral("timestamp"), entry.timestamp },
            { QStringLiteral("sourceType"), entry.sourceType } };
        // `latency` and `stories` are added only when they hold something, so a reader must take a
        // missing key as none. The other four keys are present in each suggestion.
        if (!entry.latency.isEmpty())
            suggestion.insert(QStringLiteral("latency"), entry.latency);
        QVariantList stories;
        for (const protocol::StoryRef &story : entry.stories)
            stories.append(
                QVariantMap { { QStringLiteral("id"), story.id }, { QStringLiteral("title"), story.title } });
        if (!stories.isEmpty())
            suggestion.insert(QStringLiteral("stories"), stories);
        list.append(suggestion);
    }
    return list;
}

} // namespace lumivale
