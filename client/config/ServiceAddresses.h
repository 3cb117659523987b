#pragma once

#include <QProcessEnvironment>
#include <QStringList>
#include <QUrl>

namespace lumivale {

class JsonFileStore;

// The three base addresses of the remote parties, and the demonstration
// video the connect screen's "Test Audio" opens. Each is taken from, first to
// last: the command line (--api-base-url, --ws-url, --web-base-url,
// --demo-video-url, as "--name=value" or "--name value"), the environment
// (LUMIVALE_API_BASE_URL, LUMIVALE_WS_URL, LUMIVALE_WEB_BASE_URL,
// LUMIVALE_DEMO_VIDEO_URL), the settings file (keys "api_base_url", "ws_url",
// "web_base_url", "demo_video_url"), and finally the local lumivale-server on
// loopback, so that a fresh checkout runs end to end.
// Trailing slashes are dropped: paths are appended to these as they are.
struct ServiceAddresses {
    QUrl apiBaseUrl;
    QUrl wsUrl;
    QUrl webBaseUrl;
    QUrl demoVideoUrl;

    static ServiceAddresses compiledDefaults();
    static ServiceAddresses resolve(
        const QStringList &arguments, const QProcessEnvironment &environment, const JsonFileStore &settings);

    // The portal's desktop sign-in page.
    QUrl webAuthUrl() const;
};

} // namespace lumivale
