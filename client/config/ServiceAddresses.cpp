/*
 * Settles which addresses the client talks to. resolve() starts from the compiled defaults and
 * walks a table with one row per address, asking the command line, then the environment, then the
 * settings store, and stops at the first value that is not blank. A new address needs a field, a
 * default and a row in that table.
 */
#include "client/config/ServiceAddresses.h"

#include "core/JsonFileStore.h"

#include <array>
#include <optional>

namespace lumivale {

namespace {

// Ties one field of ServiceAddresses to its name in each source; the pointer to member lets a
// single loop fill them all.
struct AddressSource {
    QUrl ServiceAddresses::*member;
    QString option;
    QString environmentVariable;
    QString settingsKey;
};

const std::array<AddressSource, 4> &addressSources()
{
    static const std::array<AddressSource, 4> sources { {
        { &ServiceAddresses::apiBaseUrl, QStringLiteral("--api-base-url"),
            QStringLiteral("LUMIVALE_API_BASE_URL"), QStringLiteral("api_base_url") },
        { &ServiceAddresses::wsUrl, QStringLiteral("--ws-url"), QStringLiteral("LUMIVALE_WS_URL"),
            QStringLiteral("ws_url") },
        { &ServiceAddresses::webBaseUrl, QStringLiteral("--web-base-url"),
            QStringLiteral("LUMIVALE_WEB_BASE_URL"), QStringLiteral("web_base_url") },
        { &ServiceAddresses::demoVideoUrl, QStringLiteral("--demo-video-url"),
            QStringLiteral("LUMIVALE_DEMO_VIDEO_URL"), QStringLiteral("demo_video_url") },
    } };
    return sources;
}

// An empty or blank value names no address: the next source is asked.
std::optional<QString> nonBlank(const QString &text)
{
    if (text.trimmed().isEmpty())
        return std::nullopt;
    return text.trimmed();
}

// The first occurrence decides, even when its value is blank: "--ws-url=" gives nothing here, a
// later "--ws-url" is not looked at, and the environment is asked next.
std::optional<QString> optionValue(const QStringList &arguments, const QString &option)
{
    const QString withEquals = option + QLatin1Char('=');
    // Starts at 1 because argument 0 is the program's own name.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments[i].startsWith(withEquals))
            return nonBlank(arguments[i].mid(withEquals.size()));
        // An option that is the last argument has no value to take and counts as not given.
        if (arguments[i] == option && i + 1 < arguments.size())
            return nonBlank(arguments[i + 1]);
    }
    return std::nullopt;
}

QUrl baseUrl(QString text)
{
    while (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    return QUrl(text);
}

} // namespace

// These do not pass through baseUrl(), so they must be written without a trailing slash.
ServiceAddresses ServiceAddresses::compiledDefaults()
{
    return { QUrl(QStringLiteral("http://127.0.0.1:8787")), QUrl(QStringLiteral("ws://127.0.0.1:8787/ws")),
        QUrl(QStringLiteral("http://127.0.0.1:8787")), QUrl(QStringLiteral("http://127.0.0.1:8787/demo")) };
}

ServiceAddresses ServiceAddresses::resolve(
    const QStringList &arguments, const QProcessEnvironment &environment, const JsonFileStore &settings)
{
    ServiceAddresses addresses = compiledDefaults();
    for (const AddressSource &source : addressSources()) {
        std::optional<QString> text = optionValue(arguments, source.option);
        if (!text)
            text = nonBlank(environment.value(source.environmentVariable));
        if (!text)
            text = nonBlank(settings.get(source.settingsKey).toString());
        if (text)
            addresses.*source.member = baseUrl(*text);
    }
    return addresses;
}

QUrl ServiceAddresses::webAuthUrl() const
{
    return QUrl(webBaseUrl.toString() + QStringLiteral("/auth/desktop-auth"));
}

} // namespace lumivale
