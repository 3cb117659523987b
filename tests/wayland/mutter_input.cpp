// mutter-input: reads commands from standard input and plays them on the
// headless compositor of the session bus: "move X Y", "click X Y", "key CODE".
// Prints "ok" or "error: ..." for each. For looking at the Wayland test
// environment by hand and for taking its pictures.

#include "tests/wayland/MutterRemoteInput.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // The Wayland test environment's two monitors, side by side.
    MutterRemoteInput input({ { QStringLiteral("Meta-0"), QRect(0, 0, 1920, 1080) },
        { QStringLiteral("Meta-1"), QRect(1920, 0, 1920, 1080) } });
    if (!input.isValid()) {
        std::fprintf(stderr, "mutter-input: %s\n", qPrintable(input.error()));
        return 1;
    }
    QTextStream in(stdin);
    QString line;
    while (in.readLineInto(&line)) {
        const QStringList words = line.split(u' ', Qt::SkipEmptyParts);
        bool done = false;
        if (words.size() == 3 && words[0] == QStringLiteral("move"))
            done = input.moveTo(QPoint(words[1].toInt(), words[2].toInt()));
        else if (words.size() == 3 && words[0] == QStringLiteral("click"))
            done = input.click(QPoint(words[1].toInt(), words[2].toInt()));
        else if (words.size() == 2 && words[0] == QStringLiteral("key"))
            done = input.key(words[1].toInt());
        std::printf(done ? "ok\n" : "error: %s\n", qPrintable(input.error()));
        std::fflush(stdout);
    }
    return 0;
}
