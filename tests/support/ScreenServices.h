#pragma once

#include "client/api/ApiClient.h"
#include "client/audio/MeetingAudio.h"
#include "client/bridge/MicrophoneProbe.h"
#include "client/bridge/WindowManager.h"
#include "overlay/platform/fake/FakeKeyboardFocus.h"
#include "overlay/platform/fake/FakeWindowShape.h"
#include "shell/ShellDesktopFacilities.h"
#include "shell/UrlOpener.h"
#include "shell/WindowFacility.h"
#include "tests/support/RecordingHttpServer.h"
#include "tests/support/ScriptedCommands.h"

#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QWindow>

// The names of the commands called, in order.
inline QStringList commandNames(const lumivale::ScriptedCommands &commands)
{
    QStringList names;
    for (const auto &call : commands.calls)
        names.append(call.first);
    return names;
}

// A microphone whose check answers what the test says.
class ScriptedMicrophone : public lumivale::MicrophoneProbe {
public:
    lumivale::MicrophoneCheck answer = lumivale::MicrophoneCheck::Available;
    int checks = 0;
    lumivale::MicrophoneCheck check() override
    {
        ++checks;
        return answer;
    }
};

// Sound outputs as the test lists them; a failure when `error` is set.
class ScriptedOutputs : public lumivale::audio::MeetingAudioSystem {
public:
    QList<lumivale::audio::AudioOutput> list;
    QString defaultId;
    QString error;

    lumivale::Result<QList<lumivale::audio::AudioOutput>> outputs() override
    {
        if (!error.isEmpty())
            return lumivale::Result<QList<lumivale::audio::AudioOutput>>::failure(error);
        return list;
    }
    QString defaultOutputId() override { return defaultId; }
    std::unique_ptr<lumivale::audio::AudioBlockSource> captureOutput(const QString &) override { return {}; }
};

// What a screen talks to: the bridge over a scripted command table, and
// the HTTP client against a recording portal on loopback.
struct ScreenServices {
    lumivale::ScriptedCommands commands;
    QWindow window;
    lumivale::FakeKeyboardFocus keyboard;
    lumivale::FakeWindowShape shape;
    lumivale::WindowFacility facility { &window, keyboard, &shape };
    lumivale::UrlOpener urlOpener;
    lumivale::ShellDesktopFacilities desktop { facility, urlOpener };
    ScriptedMicrophone microphone;
    lumivale::WindowManager windowManager { commands, desktop, microphone };

    RecordingHttpServer portal;
    QNetworkAccessManager network;
    QTemporaryDir outboxDir;
    lumivale::ApiClient api { lumivale::ServiceAddresses { portal.url(), QUrl(), portal.url(), QUrl() },
        &network, lumivale::SessionOutbox(outboxDir.path()),
        [] { return std::optional<QString>(QStringLiteral("stored")); } };

    int requestsTo(const QByteArray &method, const QByteArray &target) const
    {
        int count = 0;
        for (const RecordingHttpServer::Request &request : portal.requests())
            count += request.method == method && request.target == target;
        return count;
    }
};
