#pragma once

// Runs the real lumivale-server on a free loopback port for a test, and
// speaks HTTP to it. Header-only; the test defines LUMIVALE_SERVER_BINARY.

#include <QByteArray>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace lumivale::test {

struct HttpResponse {
    int status = 0; // 0: no answer at all
    QByteArray body;
    QList<QNetworkReply::RawHeaderPair> headers;

    QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
    QByteArray header(const QByteArray &name) const
    {
        for (const auto &[key, value] : headers) {
            if (key.compare(name, Qt::CaseInsensitive) == 0)
                return value;
        }
        return {};
    }
    QList<QByteArray> headerValues(const QByteArray &name) const
    {
        QList<QByteArray> values;
        for (const auto &[key, value] : headers) {
            if (key.compare(name, Qt::CaseInsensitive) == 0)
                values += value.split('\n');
        }
        return values;
    }
};

// A small synchronous HTTP client: no cookies kept unless given, no redirects followed.
class HttpClient {
public:
    // Trust this (self-signed) certificate for https requests.
    void trust(const QList<QSslCertificate> &certificates) { m_trusted = certificates; }

    HttpResponse send(const QByteArray &method, const QUrl &url, const QByteArray &body = {},
        const QList<QPair<QByteArray, QByteArray>> &headers = {}, int timeoutMs = 15000)
    {
        QNetworkRequest request(url);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        // Cookies travel only as the caller's headers, so that one client can act as several browsers.
        request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
        request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
        for (const auto &[name, value] : headers)
            request.setRawHeader(name, value);
        if (!m_trusted.isEmpty()) {
            QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
            tls.addCaCertificates(m_trusted);
            request.setSslConfiguration(tls);
        }
        QNetworkReply *reply = m_network.sendCustomRequest(request, method, body);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
        HttpResponse response;
        if (reply->isFinished()) {
            response.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            response.body = reply->readAll();
            response.headers = reply->rawHeaderPairs();
        }
        reply->abort();
        reply->deleteLater();
        return response;
    }

private:
    QNetworkAccessManager m_network;
    QList<QSslCertificate> m_trusted;
};

class ServerProcess {
public:
    struct Options {
        QString database; // empty: SQLite in the data directory
        QString fixture; // scripted providers' fixture, if any
        QByteArray jwtSecret; // empty: the server makes its own key file
        QStringList extraArgs;
    };

    ~ServerProcess() { stop(); }

    // Start the server under this open-file limit (0: the test's own).
    void setDescriptorLimit(int limit) { m_descriptorLimit = limit; }

    // Starts the server and waits until it listens; false with why().
    bool start(const Options &options = {})
    {
        m_process = std::make_unique<QProcess>();
        m_process->setProcessChannelMode(QProcess::MergedChannels);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString &key : env.keys()) {
            if (key.startsWith(QLatin1String("LUMIVALE_")) && key != QLatin1String("LUMIVALE_TEST_PG_URL"))
                env.remove(key);
        }
        if (!options.jwtSecret.isEmpty())
            env.insert(QStringLiteral("LUMIVALE_JWT_SECRET"), QString::fromLatin1(options.jwtSecret));
        m_process->setProcessEnvironment(env);
        QStringList args = { "--port", "0", "--data-dir", m_dataDir.path() };
        if (!options.database.isEmpty())
            args << "--database" << options.database;
        if (!options.fixture.isEmpty())
            args << "--scripted-fixture" << options.fixture;
        args += options.extraArgs;
        if (m_descriptorLimit > 0) {
            // prlimit execs the server: the process stays the server itself.
            args.prepend(QStringLiteral(LUMIVALE_SERVER_BINARY));
            args.prepend(QStringLiteral("--"));
            args.prepend(QStringLiteral("--nofile=%1:%1").arg(m_descriptorLimit));
            m_process->start(QStringLiteral("prlimit"), args);
        } else {
            m_process->start(QStringLiteral(LUMIVALE_SERVER_BINARY), args);
        }

        static const QRegularExpression listening(
            QStringLiteral("Listening on (https?)://127\\.0\\.0\\.1:(\\d+)"));
        // A restarted server must announce itself anew: look only at this run's output.
        const qsizetype thisRun = m_output.size();
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 20000) {
            m_process->waitForReadyRead(200);
            m_output += m_process->readAll();
            if (const auto match = listening.match(QString::fromUtf8(m_output.mid(thisRun)));
                match.hasMatch()) {
                m_scheme = match.captured(1);
                m_port = match.captured(2).toUShort();
                return true;
            }
            if (m_process->state() == QProcess::NotRunning)
                break;
        }
        m_why = QStringLiteral("lumivale-server did not start:\n") + QString::fromUtf8(m_output);
        return false;
    }

    QUrl url(const QString &pathAndQuery) const
    {
        return QUrl(QStringLiteral("%1://127.0.0.1:%2%3").arg(m_scheme).arg(m_port).arg(pathAndQuery));
    }
    const QString &why() const { return m_why; }
    quint16 port() const { return m_port; }
    qint64 pid() const { return m_process ? m_process->processId() : 0; }
    QString dataDir() const { return m_dataDir.path(); }

    // Everything the server has written so far.
    QByteArray output()
    {
        if (m_process)
            m_output += m_process->readAll();
        return m_output;
    }

    // SIGTERM, then the exit code (-1 when it had to be killed).
    int stop(int waitMs = 15000)
    {
        if (!m_process || m_process->state() == QProcess::NotRunning)
            return m_process ? m_process->exitCode() : -1;
        m_process->terminate();
        if (!m_process->waitForFinished(waitMs)) {
            m_process->kill();
            m_process->waitForFinished();
            return -1;
        }
        output();
        return m_process->exitStatus() == QProcess::NormalExit ? m_process->exitCode() : -1;
    }

private:
    QTemporaryDir m_dataDir;
    std::unique_ptr<QProcess> m_process;
    QByteArray m_output;
    QString m_scheme = QStringLiteral("http");
    quint16 m_port = 0;
    int m_descriptorLimit = 0;
    QString m_why;
};

// The desktop program started in this process from now on talks to this server.
inline void addressProgramAt(const ServerProcess &server)
{
    const QString base = server.url({}).toString();
    qputenv("LUMIVALE_API_BASE_URL", base.toUtf8());
    qputenv("LUMIVALE_WEB_BASE_URL", base.toUtf8());
    qputenv("LUMIVALE_WS_URL",
        QString(base).replace(QLatin1String("http"), QLatin1String("ws")).toUtf8() + "/ws");
}

} // namespace lumivale::test
