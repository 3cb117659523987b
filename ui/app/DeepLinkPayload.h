#pragma once

#include <QString>

#include <optional>

namespace lumivale {

// What one "lumivale:" link asks for.
struct DeepLinkPayload {
    std::optional<QString> token;
    std::optional<QString> sessionId;
    QString action;
    QString rawUrl;
    // The one-time value a sign-in started from this program sent along.
    std::optional<QString> state;
    // Why the browser's sign-in ended without a token (e.g. "access_denied").
    std::optional<QString> error;

    // Reads any link; a link too broken for a URL parser still gives its
    // token and session id from the raw text.
    static DeepLinkPayload parse(const QString &url);

    bool isSessionRequest() const;

    // For the log: every token value masked, the raw link included.
    QString describe() const;

    bool operator==(const DeepLinkPayload &) const = default;
};

} // namespace lumivale
