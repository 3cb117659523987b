/*
 * Runs an external screenshot program to its end and turns the file it wrote into a Base64 reply.
 * capture() makes a private directory, starts the resolved program with a path inside it, waits,
 * then reads the file back. A step that fails ends the call with a failure reply carrying that
 * step's error text. Both waits have no time limit, so the calling thread is blocked for as long
 * as the tool runs.
 */
#include "services/ScreenCapture.h"

#include <QDir>
#include <QFile>
#include <QJsonValue>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace lumivale {

ScreenCapture::ScreenCapture(CaptureTool tool)
    : m_tool(std::move(tool))
{
}

QString ScreenCapture::resolvedProgram() const
{
    // findExecutable takes an empty directory list to mean PATH, so that case is kept apart.
    const QString preferred = m_tool.preferredDirs.isEmpty()
        ? QString()
        : QStandardPaths::findExecutable(m_tool.program, m_tool.preferredDirs);
    // A bare name lets QProcess search PATH and report the system's error when it is not there.
    return preferred.isEmpty() ? m_tool.program : preferred;
}

CommandReply ScreenCapture::capture() const
{
    const QTemporaryDir privateDir(QDir::tempPath() + QStringLiteral("/lumivale-capture-XXXXXX"));
    if (!privateDir.isValid())
        return CommandReply::failure(
            QStringLiteral("screencapture invocation failed: %1").arg(privateDir.errorString()));
    const QString file = privateDir.filePath(QStringLiteral("screen.jpg"));

    QProcess tool;
    // Its error output is kept: it is the one place that says why a capture failed.
    tool.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    tool.setInputChannelMode(QProcess::ForwardedInputChannel);
    tool.start(resolvedProgram(), m_tool.argumentsBeforeFile + QStringList { file });
    if (!tool.waitForStarted(-1) || !tool.waitForFinished(-1))
        return CommandReply::failure(
            QStringLiteral("screencapture invocation failed: %1").arg(tool.errorString()));
    // The exit code means something only after a normal exit, so a crash is tested first.
    if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) {
        const QString why = QString::fromLocal8Bit(tool.readAllStandardError()).trimmed();
        return CommandReply::failure(why.isEmpty()
                ? QStringLiteral("screencapture failed to capture screen")
                : QStringLiteral("screencapture failed to capture screen: %1").arg(why));
    }

    QFile image(file);
    if (!image.open(QIODevice::ReadOnly))
        return CommandReply::failure(
            QStringLiteral("Failed to read screenshot file: %1").arg(image.errorString()));
    const QByteArray bytes = image.readAll();
    image.close();
    // Base64 is plain ASCII, so the Latin-1 conversion below loses nothing.
    image.remove();
    return QJsonValue(QString::fromLatin1(bytes.toBase64()));
}

} // namespace lumivale
