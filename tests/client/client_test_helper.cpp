// Runs one piece of the client as its own process, for tests that kill it
// midway or run it without a keyring:
//   end-session <outbox dir> <portal url>   ends a live session, then waits to be killed
//   retry <outbox dir> <portal url> <token> sends pending saves; exit 0 once all are confirmed
//   save-token <data dir> <keyring service> <token>
//   load-token <data dir> <keyring service> prints the token or "<none>"
#include "client/api/ApiClient.h"
#include "client/storage/AuthTokenStorage.h"
#include "client/storage/KeychainSecretStore.h"
#include "client/storage/LocalStorage.h"
#include "client/storage/UserFileSecretStore.h"
#include "core/JsonFileStore.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QTimer>

#include <cstdio>

using namespace lumivale;

namespace {

int runClient(const QStringList &args, bool retry)
{
    const QUrl portal(args.value(3));
    QNetworkAccessManager network;
    SessionOutbox outbox(args.value(2));
    const QString storedToken = args.value(4);
    ApiClient client({ portal, QUrl(), portal, QUrl() }, &network, outbox,
        [storedToken]() -> std::optional<QString> { return storedToken; });
    if (!retry) {
        client.completeLiveSession(QStringLiteral("s-42"), QStringLiteral("tok-helper"), 61000,
            QStringLiteral("10:00 Interviewer: Why us?"),
            { QVariantMap { { "question", "Why us?" }, { "answer", "Because" }, { "timestamp", "10:00" },
                { "sourceType", "audio" } } });
        return QCoreApplication::exec();
    }
    QObject::connect(&client, &ApiClient::pendingSaveDelivered, [&outbox] {
        if (outbox.entries().isEmpty())
            QCoreApplication::exit(0);
    });
    QTimer::singleShot(20000, [] { QCoreApplication::exit(2); });
    client.retryPendingSaves();
    return QCoreApplication::exec();
}

int runTokenStorage(const QStringList &args)
{
    const QString dataDir = args.value(2);
    KeychainSecretStore keyring(args.value(3), AuthTokenStorage::tokenKey, std::chrono::seconds(3));
    UserFileSecretStore tokenFile(dataDir + QStringLiteral("/auth-token"));
    JsonFileStore settings(dataDir + QStringLiteral("/.lumivale-settings.dat"));
    LocalStorage localStorage(dataDir + QStringLiteral("/local-storage.json"));
    AuthTokenStorage storage(keyring, tokenFile, settings, localStorage);
    // Started from the event loop, so that a store answering at once can end it.
    QTimer::singleShot(0, [&] {
        if (args.value(1) == QLatin1String("save-token")) {
            storage.saveAuthToken(args.value(4), [] { QCoreApplication::exit(0); });
            return;
        }
        storage.loadAuthToken([](const std::optional<QString> &token) {
            std::printf("%s\n", qPrintable(token.value_or(QStringLiteral("<none>"))));
            QCoreApplication::exit(0);
        });
    });
    return QCoreApplication::exec();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString mode = args.value(1);
    if (mode == QLatin1String("end-session") || mode == QLatin1String("retry"))
        return runClient(args, mode == QLatin1String("retry"));
    if (mode == QLatin1String("save-token") || mode == QLatin1String("load-token"))
        return runTokenStorage(args);
    std::fprintf(stderr, "unknown mode\n");
    return 64;
}
