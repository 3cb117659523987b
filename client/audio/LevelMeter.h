#pragma once

#include "client/audio/LevelAnalyser.h"

#include <QObject>
#include <QTimer>

namespace lumivale::audio {

// Turns the analyser's level into the meter's value and the speaking flag.
// It measures every 90 ms while running (and does nothing while stopped),
// publishes a level only when it moved by more than 0.06 or fell to 0, and
// keeps the speaking flag up until 400 ms after the last level above 0.08.
// Once the analyser is at rest (silence in, 0 out) it pauses until a block
// with sound arrives: a muted or silent call costs no wake-ups.
class LevelMeter : public QObject {
    Q_OBJECT
public:
    static constexpr int measureIntervalMs = 90;
    static constexpr int speakingHangOverMs = 400;
    static constexpr double publishStep = 0.06;
    static constexpr double speakingThreshold = 0.08;

    explicit LevelMeter(QObject *parent = nullptr);

    LevelAnalyser &analyser() { return m_analyser; }
    // Gives the analyser a block of one input, resuming measurement if it brings sound.
    void feed(LevelAnalyser::Input input, std::span<const float> samples);
    void start();
    // Stops measuring and drops the published state to silence.
    void stop();
    // Used when the microphone is muted: silence at once, without a measurement.
    void dropSpeaking();

    double level() const { return m_level; }
    bool isSpeaking() const { return m_speaking; }
    bool isMeasuring() const { return m_measureTimer.isActive(); }

    static bool shouldPublish(double measured, double lastPublished);
    // One measurement's effect; public so the rules can be driven directly.
    void applyMeasurement(double measured);

signals:
    void levelChanged(double level);
    void speakingChanged(bool speaking);

private:
    void measure();
    void setLevel(double level);
    void setSpeaking(bool speaking);

    LevelAnalyser m_analyser;
    QTimer m_measureTimer;
    QTimer m_hangOver;
    double m_level = 0;
    bool m_speaking = false;
    bool m_running = false;
};

} // namespace lumivale::audio
