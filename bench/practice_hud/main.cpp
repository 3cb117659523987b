// The practice screen of the program while it listens for a spoken answer,
// measured in this process against a local lumivale-server: a mock session
// is opened from the list, "Speak Answer" is clicked, and with the test
// microphone silent the screen listens for a while. Prints the frames the
// window swapped and the process's share of one core, first with the screen
// open and idle, then listening: what listening costs with the screen on top
// of the recogniser itself (bench_practice_listening).
// Run it under the test environment: scripts/with-test-env.sh build/bin/bench_practice_hud [seconds=30]

#include "app/DesktopApplication.h"
#include "bench/ProgramAgainstServer.h"
#include "bench/ThreadCpuClock.h"
#include "tests/support/QuickTree.h"
#include "tests/support/TestMicrophone.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonObject>
#include <QTimer>

#include <cstdio>

using namespace lumivale;
using namespace lumivale::test;
using namespace lumivale::test::quick_tree;

namespace {

QQuickItem *withTooltip(const QString &tooltip)
{
    return shown([&](QQuickItem *item) { return item->property("tooltip").toString() == tooltip; });
}

struct Share {
    int frames = -1;
    double coreShare = -1;
};

struct Figures {
    int seconds = 30;
    Share idle;
    Share listening;
    QString failure;
};

void measure(Share &share, int seconds)
{
    int frames = 0;
    const QMetaObject::Connection counting = QObject::connect(
        window(), &QQuickWindow::frameSwapped, window(), [&frames] { ++frames; }, Qt::DirectConnection);
    const double cpuBefore = processCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    runEventsFor(seconds * 1000);
    share.coreShare = (processCpuSeconds() - cpuBefore) / (double(wall.nsecsElapsed()) / 1e9);
    share.frames = frames;
    QObject::disconnect(counting);
}

void listen(Figures &figures)
{
    const auto fail = [&figures](const char *why) { figures.failure = QString::fromLatin1(why); };
    const auto card = [] { return shown([](QQuickItem *item) { return isA(item, "SessionCard"); }); };
    if (!QTest::qWaitFor([&] { return card() != nullptr; }, 30000))
        return fail("no session list");
    // A screen that has just appeared may still be sizing the window.
    QTest::qWait(1000);
    click(card());
    const auto launch = [] { return withTooltip(QStringLiteral("Check the microphone and open the HUD")); };
    if (!QTest::qWaitFor([&] { return launch() != nullptr; }, 30000))
        return fail("no connect screen");
    QTest::qWait(1000);
    click(launch());
    const auto regenerate = [] { return withTooltip(QStringLiteral("Regenerate new questions")); };
    if (!QTest::qWaitFor([&] { return regenerate() && regenerate()->isEnabled(); }, 30000))
        return fail("no practice deck");
    // Muting the voice stops the first question's reading, however long the voice takes.
    click(withTooltip(QStringLiteral("Auto-voice enabled on new question")));
    if (!QTest::qWaitFor(
            [] {
                return withTooltip(QStringLiteral("Auto-voice muted"))
                    && named(QStringLiteral("readAloudButton"))->property("text").toString()
                    == QLatin1String("Play Voice");
            },
            30000))
        return fail("the voice did not stop");
    xdotool({ "mousemove", "5", "1075" });
    QTest::qWait(3000);
    measure(figures.idle, figures.seconds);
    click(named(QStringLiteral("speakButton")));
    const auto listening = [] {
        QQuickItem *state = named(QStringLiteral("listeningState"));
        return state != nullptr;
    };
    if (!QTest::qWaitFor(listening, 30000))
        return fail("the screen did not listen");
    // The pointer away from the window, and time for the microphone to settle.
    xdotool({ "mousemove", "5", "1075" });
    QTest::qWait(3000);

    measure(figures.listening, figures.seconds);
    if (!listening())
        return fail("the screen stopped listening");
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    Figures figures;
    if (argc > 1)
        figures.seconds = std::max(1, QString::fromLocal8Bit(argv[1]).toInt());
    if (!TestMicrophone::available() || qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "bench_practice_hud: run it under scripts/with-test-env.sh\n");
        return 2;
    }

    ProgramAgainstServer program;
    if (!program.start({},
            { { "session_type", "mock" }, { "company_name", "Bench" }, { "role", "Backend Developer" },
                { "job_description", "Rate limits" } })) {
        std::fprintf(stderr, "bench_practice_hud: %s\n", qPrintable(program.why()));
        return 1;
    }
    runDesktopApplication(app, [&](CommandInvoker &) {
        QTimer::singleShot(0, &app, [&] {
            listen(figures);
            QCoreApplication::quit();
        });
    });

    if (!figures.failure.isEmpty()) {
        std::fprintf(stderr, "bench_practice_hud: %s\n", qPrintable(figures.failure));
        return 1;
    }
    for (const auto &[what, share] :
        { std::pair { "open", figures.idle }, { "listening", figures.listening } })
        std::printf("Practice screen %s for %d s: %d frames, %.2f %% of one core\n", what, figures.seconds,
            share.frames, 100.0 * share.coreShare);
    return 0;
}
