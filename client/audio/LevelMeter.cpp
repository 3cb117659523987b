/*
 * Drives the analyser from a repeating timer and filters its readings into two change signals. A
 * loud enough reading raises the speaking flag, and a second, single-shot timer lowers it later.
 * The measuring timer stops itself at rest, so m_running, not the timer, records whether the meter
 * was started, and feed consults it before waking the timer.
 */
#include "client/audio/LevelMeter.h"

#include <algorithm>
#include <cmath>

namespace lumivale::audio {

LevelMeter::LevelMeter(QObject *parent)
    : QObject(parent)
{
    m_measureTimer.setInterval(measureIntervalMs);
    m_measureTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_measureTimer, &QTimer::timeout, this, &LevelMeter::measure);
    m_hangOver.setSingleShot(true);
    m_hangOver.setInterval(speakingHangOverMs);
    connect(&m_hangOver, &QTimer::timeout, this, [this] { setSpeaking(false); });
}

void LevelMeter::feed(LevelAnalyser::Input input, std::span<const float> samples)
{
    m_analyser.feed(input, samples);
    if (m_running && !m_measureTimer.isActive()
        && std::any_of(samples.begin(), samples.end(), [](float sample) { return sample != 0.0f; }))
        m_measureTimer.start();
}

void LevelMeter::start()
{
    m_running = true;
    m_measureTimer.start();
}

void LevelMeter::stop()
{
    m_running = false;
    m_measureTimer.stop();
    dropSpeaking();
    setLevel(0);
}

void LevelMeter::dropSpeaking()
{
    m_hangOver.stop();
    setSpeaking(false);
}

void LevelMeter::measure()
{
    applyMeasurement(m_analyser.measure());
    if (m_analyser.isAtRest())
        m_measureTimer.stop();
}

bool LevelMeter::shouldPublish(double measured, double lastPublished)
{
    // The second test matters for small levels: from 0.05 to 0 the move is below the step, yet the
    // 0 must still go out.
    return std::abs(measured - lastPublished) > publishStep || (measured == 0 && lastPublished > 0);
}

void LevelMeter::applyMeasurement(double measured)
{
    if (shouldPublish(measured, m_level))
        setLevel(measured);
    if (measured > speakingThreshold) {
        setSpeaking(true);
        // Starting a running timer begins its interval again, so each loud measurement postpones
        // the fall.
        m_hangOver.start();
    }
}

void LevelMeter::setLevel(double level)
{
    if (m_level == level)
        return;
    m_level = level;
    emit levelChanged(level);
}

void LevelMeter::setSpeaking(bool speaking)
{
    if (m_speaking == speaking)
        return;
    m_speaking = speaking;
    emit speakingChanged(speaking);
}

} // namespace lumivale::audio
