/*
 * Builds the server's configuration from the command line and the environment, stopping with a
 * message at the first value it refuses. One table of settings feeds both the parser's options and
 * the environment names, and a lookup over the two finds each option's value. The data directory
 * is settled before the database and signing key paths, whose defaults lie inside it. Of the files
 * named here, only the two holding provider API keys are opened; the others are passed on as
 * paths.
 */
#include "server/config/ServerConfig.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace lumivale::server {

namespace {

// The option is written without its dashes. An empty envVar means the setting can be given on the
// command line only, as with the three key file options.
struct Setting {
    QString option;
    QString envVar;
    QString description;
};

// A new row makes an option parse and appear in the help, but it takes effect only once
// parseServerConfig() looks it up by the same name. The defaults quoted in the descriptions are
// only text: the working values are set elsewhere, such as in ServerConfig's members, so both must
// be changed together.
const QList<Setting> &settings()
{
    static const QList<Setting> all = {
        { "listen", "LUMIVALE_LISTEN", "Address to listen on (default 127.0.0.1)." },
        { "port", "LUMIVALE_PORT", "Port to listen on (default 8787; 0 picks a free one)." },
        { "data-dir", "LUMIVALE_DATA_DIR", "Data directory (default: the per-user data directory)." },
        { "database", "LUMIVALE_DATABASE_URL", "postgresql://user@host:port/db, or a SQLite file." },
        { "jwt-key-file", "", "File holding the token signing key (made at first start when absent)." },
        { "public-url", "LUMIVALE_PUBLIC_URL", "Address browsers use to reach this server." },
        { "trusted-proxy", "LUMIVALE_TRUSTED_PROXY",
            "Comma-separated proxy addresses whose X-Forwarded-For names the client." },
        { "tls-cert", "LUMIVALE_TLS_CERT", "PEM certificate: serve HTTPS instead of HTTP." },
        { "tls-key", "LUMIVALE_TLS_KEY", "PEM private key of --tls-cert." },
        { "llm-base-url", "LUMIVALE_LLM_BASE_URL", "OpenAI-compatible base address of the language model." },
        { "llm-api-key-file", "", "File holding the language model's API key." },
        { "llm-model-gemini", "LUMIVALE_LLM_MODEL_GEMINI", "Model used when a client asks for \"gemini\"." },
        { "llm-model-chatgpt", "LUMIVALE_LLM_MODEL_CHATGPT",
            "Model used when a client asks for \"chatgpt\"." },
        { "stt-base-url", "LUMIVALE_STT_BASE_URL", "OpenAI-compatible base address of speech-to-text." },
        { "stt-stream-url", "LUMIVALE_STT_STREAM_URL",
            "Realtime transcription socket (ws:// or wss://); the speech is transcribed as it is heard." },
        { "stt-api-key-file", "", "File holding the speech-to-text API key." },
        { "stt-model", "LUMIVALE_STT_MODEL", "Speech-to-text model (default whisper-1)." },
        { "scripted-fixture", "LUMIVALE_SCRIPTED_FIXTURE", "Fixture replayed by the scripted providers." },
        { "max-head-bytes", "LUMIVALE_MAX_HEAD_BYTES",
            "Largest request line and headers, in bytes (default 16384; larger: 431)." },
        { "max-body-bytes", "LUMIVALE_MAX_BODY_BYTES",
            "Largest request body, in bytes, except uploads (default 1048576; larger: 413 unread)." },
        { "max-upload-bytes", "LUMIVALE_MAX_UPLOAD_BYTES",
            "Largest resume or document upload body, in bytes (default 10485760)." },
        { "header-timeout-ms", "LUMIVALE_HEADER_TIMEOUT_MS",
            "Time a client has to send a whole request head (default 10000)." },
        { "body-timeout-ms", "LUMIVALE_BODY_TIMEOUT_MS",
            "Time a client has to send a whole request body (default 30000)." },
        { "idle-timeout-ms", "LUMIVALE_IDLE_TIMEOUT_MS",
            "Time an idle keep-alive connection stays open (default 60000)." },
        { "max-connections", "LUMIVALE_MAX_CONNECTIONS",
            "Open connections in all (default 4096, lowered to what the descriptor limit allows)." },
        { "max-connections-per-address", "LUMIVALE_MAX_CONNECTIONS_PER_ADDRESS",
            "Open connections from one client address (default 64)." },
        { "max-accounts-per-address", "LUMIVALE_MAX_ACCOUNTS_PER_ADDRESS",
            "Accounts one client address may create in an hour (default 10)." },
        { "max-pending-password-hashes", "LUMIVALE_MAX_PENDING_PASSWORD_HASHES",
            "Sign-ins being checked at once, waiting or running; more are answered 503 (default 16)." },
        { "max-realtime-sockets-per-user", "LUMIVALE_MAX_REALTIME_SOCKETS_PER_USER",
            "Realtime sockets one account may hold; opening another closes its oldest (default 4)." },
        { "max-realtime-send-queue-bytes", "LUMIVALE_MAX_REALTIME_SEND_QUEUE_BYTES",
            "Unsent bytes a realtime socket may hold; a client that lets more wait is closed (default "
            "1048576)." },
        { "turn-question-ms", "LUMIVALE_TURN_QUESTION_MS",
            "Interviewer's silence that ends a turn after a complete question, in ms (default 350)." },
        { "turn-settled-ms", "LUMIVALE_TURN_SETTLED_MS",
            "Interviewer's silence that ends a turn after a complete sentence, in ms (default 800)." },
        { "turn-trailing-ms", "LUMIVALE_TURN_TRAILING_MS",
            "Interviewer's silence that ends a turn whose words trail off (\"and\", \"um\"), in ms "
            "(default 1200)." },
        { "turn-transcribe-after-ms", "LUMIVALE_TURN_TRANSCRIBE_AFTER_MS",
            "Interviewer's pause after which the words so far are transcribed, in ms (default: at once)." },
    };
    return all;
}

// Keeps references to the parser and the environment, so both must outlive it, and the parser must
// have parsed its arguments before value() is called.
class Lookup {
public:
    Lookup(const QCommandLineParser &parser, const QProcessEnvironment &env)
        : m_parser(parser)
        , m_env(env)
    {
    }

    // An empty result stands for "not set", and callers then apply their default. An option
    // present on the command line wins even with an empty value: after "--database=" the
    // environment variable is not consulted, and the default path is used.
    QString value(const QString &option) const
    {
        if (m_parser.isSet(option))
            return m_parser.value(option);
        for (const Setting &s : settings()) {
            if (s.option == option && !s.envVar.isEmpty())
                return m_env.value(s.envVar);
        }
        return {};
    }

private:
    const QCommandLineParser &m_parser;
    const QProcessEnvironment &m_env;
};

// A secret from the environment, else from the file an option names.
Result<QString> secret(
    const Lookup &lookup, const QProcessEnvironment &env, const QString &envVar, const QString &fileOption)
{
    // A named file takes precedence, and one that cannot be read is an error, not a reason to fall
    // back to the variable. With neither given the result is an empty string and still a success.
    if (const QString path = lookup.value(fileOption); !path.isEmpty()) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return Result<QString>::failure(
                QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
        // Trimming drops the line break that editors leave at the end of a file, which would
        // otherwise become part of the key.
        return QString::fromUtf8(file.readAll()).trimmed();
    }
    return env.value(envVar).trimmed();
}

// A positive whole number setting; `target` keeps its default when unset.
template <typename Number> Status readCount(const Lookup &lookup, const QString &option, Number *target)
{
    const QString text = lookup.value(option);
    if (text.isEmpty())
        return {};
    bool ok = false;
    // Parsed as 64 bits and compared with the target type's maximum before the cast, so a large
    // value is refused instead of wrapping. For an int target, 3000000000 exceeds 2147483647 and
    // fails; 0 fails too, so it cannot be used to switch a limit off.
    const qlonglong value = text.toLongLong(&ok);
    if (!ok || value <= 0 || value > std::numeric_limits<Number>::max())
        return Status::failure(QStringLiteral("--%1 needs a positive whole number: %2").arg(option, text));
    *target = Number(value);
    return {};
}

// Used when neither the option nor its variable names a directory. It only composes the path and
// does not create it.
QString defaultDataDir()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("lumivale-server"));
}

} // namespace

// The first failure ends the parse, so a returned configuration has passed all the checks below.
Result<ServerConfig> parseServerConfig(const QStringList &args, const QProcessEnvironment &env)
{
    using Failure = Result<ServerConfig>;
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Lumivale's assistant service and web portal."));
    parser.addHelpOption();
    for (const Setting &s : settings()) {
        const QString envNote = s.envVar.isEmpty() ? QString() : QStringLiteral(" [%1]").arg(s.envVar);
        parser.addOption(QCommandLineOption(s.option, s.description + envNote, QStringLiteral("value")));
    }
    // parse() only records an error, where QCommandLineParser's process() would print it and exit;
    // here the caller decides what to do with the text.
    if (!parser.parse(args))
        return Failure::failure(parser.errorText());
    // Help travels as a failure whose message is the help text, so no configuration is returned
    // for a run that only asked for it.
    if (parser.isSet(QStringLiteral("help")))
        return Failure::failure(parser.helpText());
    // Catches a forgotten pair of dashes: "port 9000" is refused instead of silently leaving the
    // default port.
    if (!parser.positionalArguments().isEmpty())
        return Failure::failure(
            QStringLiteral("Unexpected argument: %1").arg(parser.positionalArguments().first()));

    const Lookup lookup(parser, env);
    ServerConfig config;

    if (const QString listen = lookup.value("listen"); !listen.isEmpty()) {
        // Only a literal address is accepted; a host name such as "localhost" is not resolved and
        // fails.
        if (!config.listenAddress.setAddress(listen))
            return Failure::failure(QStringLiteral("Not an IP address: %1").arg(listen));
    }
    if (const QString port = lookup.value("port"); !port.isEmpty()) {
        bool ok = false;
        const uint value = port.toUInt(&ok);
        // The range is checked before narrowing to 16 bits, where 65536 would turn into 0, a valid
        // value that asks for a free port.
        if (!ok || value > 65535)
            return Failure::failure(QStringLiteral("Not a port number: %1").arg(port));
        config.port = quint16(value);
    }

    // Must come before the database and key file defaults, which are built from it: with
    // --data-dir /srv/a and no database named, the database is /srv/a/lumivale.sqlite.
    config.dataDir = lookup.value("data-dir");
    if (config.dataDir.isEmpty())
        config.dataDir = defaultDataDir();
    config.database = lookup.value("database");
    if (config.database.isEmpty())
        config.database = QDir(config.dataDir).filePath(QStringLiteral("lumivale.sqlite"));

    // The key itself is taken from the environment only, as the settings table has no option for
    // it; the key file path is worked out whether or not it is set.
    config.jwtSecret = env.value(QStringLiteral("LUMIVALE_JWT_SECRET")).trimmed().toUtf8();
    config.jwtKeyFile = lookup.value("jwt-key-file");
    // Recorded before the default path is filled in; afterwards a path the operator chose could
    // not be told from the default one.
    config.jwtKeyFileGiven = !config.jwtKeyFile.isEmpty();
    if (config.jwtKeyFile.isEmpty())
        config.jwtKeyFile = QDir(config.dataDir).filePath(QStringLiteral("jwt-signing.key"));

    if (const QString url = lookup.value("public-url"); !url.isEmpty()) {
        config.publicUrl = QUrl(url);
        // The host test catches addresses without a scheme: "example.com" parses as a valid URL,
        // but as a bare path with no host.
        if (!config.publicUrl.isValid() || config.publicUrl.host().isEmpty())
            return Failure::failure(QStringLiteral("Not an address: %1").arg(url));
    }
    for (const QString &proxy : lookup.value("trusted-proxy").split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QHostAddress address(proxy.trimmed());
        if (address.isNull())
            return Failure::failure(QStringLiteral("Not an IP address: %1").arg(proxy));
        config.trustedProxies.append(address);
    }
    config.tlsCertificateFile = lookup.value("tls-cert");
    config.tlsKeyFile = lookup.value("tls-key");
    // The two sides differ exactly when one file is named without the other; both or neither
    // passes.
    if (config.tlsCertificateFile.isEmpty() != config.tlsKeyFile.isEmpty())
        return Failure::failure(QStringLiteral("--tls-cert and --tls-key go together."));

    HttpLimits &limits = config.httpLimits;
    // The braced list is built in full before the loop starts, so each setting is read even if an
    // earlier one failed, and the loop then reports the first failure in list order. Unset options
    // leave the defaults of the structs untouched.
    for (const Status &read : { readCount(lookup, "max-head-bytes", &limits.maxHeadBytes),
             readCount(lookup, "max-body-bytes", &limits.maxBodyBytes),
             readCount(lookup, "max-upload-bytes", &limits.maxUploadBodyBytes),
             readCount(lookup, "header-timeout-ms", &limits.headerTimeoutMs),
             readCount(lookup, "body-timeout-ms", &limits.bodyTimeoutMs),
             readCount(lookup, "idle-timeout-ms", &limits.idleTimeoutMs),
             readCount(lookup, "max-connections", &limits.maxConnections),
             readCount(lookup, "max-connections-per-address", &limits.maxConnectionsPerAddress),
             readCount(lookup, "max-accounts-per-address", &config.accountsPerAddressPerHour),
             readCount(lookup, "max-pending-password-hashes", &config.maxPendingPasswordHashes),
             readCount(lookup, "max-realtime-sockets-per-user", &config.maxRealtimeSocketsPerUser),
             readCount(lookup, "max-realtime-send-queue-bytes", &config.maxRealtimeSendQueueBytes),
             readCount(lookup, "turn-question-ms", &config.turns.questionMs),
             readCount(lookup, "turn-settled-ms", &config.turns.settledMs),
             readCount(lookup, "turn-trailing-ms", &config.turns.trailingMs),
             readCount(lookup, "turn-transcribe-after-ms", &config.turns.transcribeAfterMs) }) {
        if (!read)
            return Failure::failure(read.error());
    }
    // Compared only after the loop, since an unset value takes part with its default. By the
    // defaults in the option descriptions, --turn-question-ms 900 alone is refused because it
    // exceeds the settled 800; raising that to 900 as well passes, as equal values are allowed.
    if (config.turns.questionMs > config.turns.settledMs || config.turns.settledMs > config.turns.trailingMs)
        return Failure::failure(QStringLiteral(
            "--turn-question-ms, --turn-settled-ms and --turn-trailing-ms must not decrease."));

    // Unset provider addresses and model names stay empty here without an error.
    ProviderConfig &p = config.providers;
    p.llmBaseUrl = QUrl(lookup.value("llm-base-url"));
    p.llmModelGemini = lookup.value("llm-model-gemini");
    p.llmModelChatgpt = lookup.value("llm-model-chatgpt");
    p.sttBaseUrl = QUrl(lookup.value("stt-base-url"));
    p.sttStreamUrl = QUrl(lookup.value("stt-stream-url"));
    if (!p.sttStreamUrl.isEmpty() && p.sttStreamUrl.scheme() != u"ws" && p.sttStreamUrl.scheme() != u"wss")
        return Failure::failure(QStringLiteral("--stt-stream-url must be a ws:// or wss:// address."));
    // Assigned only when given, so that an empty lookup does not wipe the default model name.
    if (const QString model = lookup.value("stt-model"); !model.isEmpty())
        p.sttModel = model;
    p.scriptedFixturePath = lookup.value("scripted-fixture");

    // A missing key passes as an empty string; only a named file that cannot be read stops the
    // start.
    const auto llmKey
        = secret(lookup, env, QStringLiteral("LUMIVALE_LLM_API_KEY"), QStringLiteral("llm-api-key-file"));
    if (!llmKey)
        return Failure::failure(llmKey.error());
    p.llmApiKey = *llmKey;
    const auto sttKey
        = secret(lookup, env, QStringLiteral("LUMIVALE_STT_API_KEY"), QStringLiteral("stt-api-key-file"));
    if (!sttKey)
        return Failure::failure(sttKey.error());
    p.sttApiKey = *sttKey;
    return config;
}

} // namespace lumivale::server
