// CPU of listening for a spoken practice answer: the practice screen's
// session listening through the recogniser that records the default
// microphone and cuts it into utterances, for a given time. The service's
// transcription is not part of the figure: utterances are counted, not sent.
// Prints the process's share of one core. Run it under scripts/with-test-env.sh
// (its microphone is silent unless something is played into it).
// Usage: bench_practice_listening [seconds=30]
#include "client/audio/PlatformAudio.h"
#include "client/audio/ServiceSpeechRecognizer.h"
#include "ui/practice/PracticeDevices.h"
#include "ui/practice/PracticeSession.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>

namespace {

double processCpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

} // namespace

int main(int argc, char *argv[])
{
    using namespace lumivale;
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 30;
    constexpr int settleMs = 3000;

    int utterances = 0;
    practice::PracticeDevices devices({ {},
        [&utterances] {
            return std::make_unique<audio::ServiceSpeechRecognizer>(
                audio::platformAudioBackends().openMicrophone(),
                [&utterances](const QByteArray &, auto) { ++utterances; });
        },
        {} });
    practice::PracticeSession session;
    session.setDevices(&devices);
    session.toggleListening();
    if (!session.listening()) {
        std::fprintf(stderr, "bench_practice_listening: the microphone did not start\n");
        return 1;
    }

    double startCpu = 0;
    QElapsedTimer wall;
    QTimer::singleShot(settleMs, [&] {
        startCpu = processCpuSeconds();
        wall.start();
    });
    QTimer::singleShot(settleMs + seconds * 1000, [&] {
        const double cpu = processCpuSeconds() - startCpu;
        const double elapsed = double(wall.nsecsElapsed()) / 1e9;
        std::printf("listening for a practice answer: %.2f %% of one core over %.0f s (%d utterances cut)\n",
            100.0 * cpu / elapsed, elapsed, utterances);
        session.close();
        app.quit();
    });
    return app.exec();
}
