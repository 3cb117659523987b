#pragma once

#include "core/CommandInvoker.h"
#include "overlay/platform/fake/FakeKeyboardFocus.h"
#include "shell/ShellDesktopFacilities.h"
#include "shell/UrlOpener.h"
#include "shell/WindowFacility.h"

#include <QJsonObject>
#include <QWindow>

// A command table without commands: every command fails as an unknown one,
// so the client singletons take their fallbacks.
class NoCommands : public lumivale::CommandInvoker {
public:
    lumivale::CommandReply invoke(const QString &name, const QJsonObject &) override
    {
        return lumivale::CommandReply::failure(QStringLiteral("command %1 not found").arg(name));
    }
};

// What the client singletons take from the shell, for tests that build them
// as the application does: no commands, a plain window, the open facility.
struct ShellStandIns {
    NoCommands commands;
    QWindow window;
    lumivale::FakeKeyboardFocus keyboard;
    lumivale::WindowFacility facility { &window, keyboard };
    lumivale::UrlOpener urlOpener;
    lumivale::ShellDesktopFacilities desktop { facility, urlOpener };
};
