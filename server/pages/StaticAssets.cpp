/*
 * Serves a fixed set of files from Qt resources. The name in the path is looked up in a table,
 * never used as a file path, so only listed names can be fetched. The route goes straight to the
 * server, not through PortalFrame, so pages shown before sign-in can use it too.
 */
#include "server/pages/StaticAssets.h"

#include "server/http/HttpServer.h"

#include <QFile>
#include <QHash>

namespace lumivale::server {

namespace {

struct Asset {
    QString resource;
    QByteArray contentType;
};

const QHash<QString, Asset> &assets()
{
    // A new file needs an entry here: "/static/mark.svg" finds "mark.svg" and reads
    // ":/portal/mark.svg".
    static const QHash<QString, Asset> all = {
        { QStringLiteral("portal.css"),
            { QStringLiteral(":/portal/portal.css"), "text/css; charset=utf-8" } },
        { QStringLiteral("mark.svg"), { QStringLiteral(":/portal/mark.svg"), "image/svg+xml" } },
        { QStringLiteral("inter-regular.otf"), { QStringLiteral(":/portal/inter-regular.otf"), "font/otf" } },
        { QStringLiteral("inter-semibold.otf"),
            { QStringLiteral(":/portal/inter-semibold.otf"), "font/otf" } },
        { QStringLiteral("inter-bold.otf"), { QStringLiteral(":/portal/inter-bold.otf"), "font/otf" } },
    };
    return all;
}

} // namespace

void StaticAssets::registerRoutes(HttpServer &server)
{
    server.route(QHttpServerRequest::Method::Get, QStringLiteral("/static/<id>"),
        [](const HttpRequest &request, const ReplyPtr &reply) {
            const auto found = assets().constFind(request.pathParams().value(0));
            QFile file(found == assets().cend() ? QString() : found->resource);
            // The lookup is tested first, so open is not tried for an unknown name.
            if (found == assets().cend() || !file.open(QIODevice::ReadOnly))
                return reply->send(404, "Not found", "text/plain");
            // Browsers may reuse a copy for 3600 seconds, one hour.
            reply->send(
                200, file.readAll(), found->contentType, { { "Cache-Control", "public, max-age=3600" } });
        });
}

} // namespace lumivale::server
