/*
 * Stands in for the window and system command bodies in tests. Each override turns its arguments
 * into one line of text and hands it to record(), which appends the line to calls and answers with
 * either that same text or the error in failWith. A test sets failWith before the call it should
 * affect, then reads calls and the reply. Since one object implements both interfaces, their calls
 * share one list in the order made.
 */
#pragma once

#include "overlay/WindowCommands.h"
#include "services/SystemCommands.h"

#include <QJsonValue>
#include <QStringList>

// Command bodies that only write down how they were called. Each answers
// its own call description as the success value, or failWith when set.
class RecordingCommandBodies : public lumivale::WindowCommands, public lumivale::SystemCommands {
public:
    // Grows with each call and is never cleared here, so a test that counts calls starts with a
    // fresh object.
    QStringList calls;
    // Empty means succeed, so a failure with an empty error text cannot be set up.
    QString failWith;

    lumivale::CommandReply enforceScreenshareInvisibility() override
    {
        return record(QStringLiteral("enforceScreenshareInvisibility()"));
    }
    lumivale::CommandReply setSelectiveClickThrough(
        bool enabled, const QList<lumivale::ClickableRect> &rects) override
    {
        // Rectangles are joined with semicolons: {1,2,3,4} and {5,6,7.5,8} give
        // [1,2,3,4;5,6,7.5,8], and an empty list gives [].
        QStringList shown;
        for (const lumivale::ClickableRect &r : rects)
            shown.append(QStringLiteral("%1,%2,%3,%4").arg(r.x).arg(r.y).arg(r.width).arg(r.height));
        return record(
            QStringLiteral("setSelectiveClickThrough(%1,[%2])").arg(flag(enabled), shown.join(u';')));
    }
    lumivale::CommandReply setClickThrough(bool ignore) override
    {
        return record(QStringLiteral("setClickThrough(%1)").arg(flag(ignore)));
    }
    lumivale::CommandReply getAvailableMonitors() override
    {
        return record(QStringLiteral("getAvailableMonitors()"));
    }
    lumivale::CommandReply setScreenPosition(const QString &position) override
    {
        return record(QStringLiteral("setScreenPosition(%1)").arg(position));
    }
    lumivale::CommandReply cycleScreen() override { return record(QStringLiteral("cycleScreen()")); }
    lumivale::CommandReply moveToMonitor(
        std::size_t monitorIndex, const std::optional<QString> &position) override
    {
        // The number goes in first; it can hold no percent sign, so the position text is filled in
        // last and is not searched for placeholders.
        return record(QStringLiteral("moveToMonitor(%1,%2)").arg(monitorIndex).arg(optional(position)));
    }
    lumivale::CommandReply moveToCursorScreen() override
    {
        return record(QStringLiteral("moveToCursorScreen()"));
    }
    lumivale::CommandReply setAutoFollowScreen(bool enabled) override
    {
        return record(QStringLiteral("setAutoFollowScreen(%1)").arg(flag(enabled)));
    }
    lumivale::CommandReply getAutoFollowScreen() override
    {
        return record(QStringLiteral("getAutoFollowScreen()"));
    }
    lumivale::CommandReply minimizeAppWindow() override
    {
        return record(QStringLiteral("minimizeAppWindow()"));
    }
    lumivale::CommandReply resizeAppWindow(double width, double height) override
    {
        return record(QStringLiteral("resizeAppWindow(%1,%2)").arg(width).arg(height));
    }
    lumivale::CommandReply startDraggingWindow() override
    {
        return record(QStringLiteral("startDraggingWindow()"));
    }
    lumivale::CommandReply closeAppWindow() override { return record(QStringLiteral("closeAppWindow()")); }

    lumivale::CommandReply captureScreen() override { return record(QStringLiteral("captureScreen()")); }
    lumivale::CommandReply checkSystemPermissions() override
    {
        return record(QStringLiteral("checkSystemPermissions()"));
    }
    lumivale::CommandReply openPrivacySettings(const std::optional<QString> &settingType) override
    {
        return record(QStringLiteral("openPrivacySettings(%1)").arg(optional(settingType)));
    }
    lumivale::CommandReply openBrowser(const QString &url) override
    {
        return record(QStringLiteral("openBrowser(%1)").arg(url));
    }

private:
    static QString flag(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }
    static QString optional(const std::optional<QString> &text)
    {
        return text.value_or(QStringLiteral("<none>"));
    }

    lumivale::CommandReply record(const QString &call)
    {
        // Appended before failWith is looked at, so a failing call is on record too and a test can
        // tell a body that failed from one that never ran.
        calls.append(call);
        if (!failWith.isEmpty())
            return lumivale::CommandReply::failure(failWith);
        return QJsonValue(call);
    }
};
