#pragma once

#include "core/CommandInvoker.h"

#include <QString>
#include <QStringList>

namespace lumivale {

// The operating system's screenshot program and how to call it: the output
// file goes last, after the fixed arguments.
struct CaptureTool {
    QString program;
    QStringList argumentsBeforeFile;
    // Looked in before the executable search path (our own tool next to the program).
    QStringList preferredDirs;
};

// Runs the capture tool into a file, reads it back and answers its Base64
// text. The file lives in a fresh private directory (mode 0700) with an
// unpredictable name, and the directory goes away with it on every path, so
// no other local user can plant a link there or read the screenshot.
// Error texts: "screencapture invocation failed: {error}",
// "screencapture failed to capture screen" (followed by ": " and the tool's
// error output when it wrote any), "Failed to read screenshot file: {error}".
class ScreenCapture {
public:
    explicit ScreenCapture(CaptureTool tool);

    CommandReply capture() const;

private:
    QString resolvedProgram() const;

    CaptureTool m_tool;
};

} // namespace lumivale
