#pragma once

#include "client/api/ApiClient.h"
#include "client/bridge/MicrophoneProbe.h"
#include "client/bridge/WindowManager.h"
#include "overlay/platform/fake/FakeGlobalShortcuts.h"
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

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

// The names of the commands called, in order.
inline QStringList commandNames(const lumivale::ScriptedCommands &commands)
{
    QStringList names;
    for (const auto &call : commands.calls)
        names.append(call.first);
    return names;
}

// A microphone whose check answers what the test says, from any thread;
// after hang(), as a sound server that does not answer, only once released.
class ScriptedMicrophone : public lumivale::MicrophoneProbe {
public:
    std::atomic<lumivale::MicrophoneCheck> answer = lumivale::MicrophoneCheck::Available;
    std::atomic<int> checks = 0;
    lumivale::MicrophoneCheck check() override
    {
        ++m_running;
        ++checks;
        {
            std::unique_lock lock(m_mutex);
            m_gateChanged.wait(lock, [this] { return !m_hanging; });
        }
        const lumivale::MicrophoneCheck result = answer;
        --m_running;
        return result;
    }
    void hang()
    {
        const std::lock_guard lock(m_mutex);
        m_hanging = true;
    }
    void release()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_hanging = false;
        }
        m_gateChanged.notify_all();
    }
    // No check is under way (once released, none is left behind).
    bool idle() const { return m_running == 0; }
    ~ScriptedMicrophone() override
    {
        release();
        while (!idle())
            std::this_thread::yield();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_gateChanged;
    bool m_hanging = false;
    std::atomic<int> m_running = 0;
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
    lumivale::FakeGlobalShortcuts shortcuts;
    lumivale::ShellDesktopFacilities desktop { facility, urlOpener, &shortcuts };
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
