#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

#include <optional>

namespace lumivale::server {

// A multipart/form-data body (what a browser sends for a form with a file).
class MultipartForm {
public:
    struct Part {
        QString fileName; // empty for a plain field
        QByteArray data;
    };

    // None when the body is not multipart or its framing is broken.
    static std::optional<MultipartForm> parse(const QByteArray &contentType, const QByteArray &body);

    QString field(const QString &name) const;
    std::optional<Part> file(const QString &name) const;

private:
    QMap<QString, Part> m_parts;
};

} // namespace lumivale::server
