#include "client/audio/LevelMeter.h"

#include <cmath>

namespace lumivale::audio {

LevelMeter::LevelMeter(QObject *parent)
    : QObject(parent)
{
    m_measureTimer.setInterval(measureIntervalMs);
    m_measureTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_measureTimer, &QTimer::timeout, this, [this] { applyMeasurement(m_analyser.measure()); });
    m_hangOver.setSingleShot(true);
    m_hangOver.setInterval(speakingHangOverMs);
    connect(&m_hangOver, &QTimer::timeout, this, [this] { setSpeaking(false); });
}

void LevelMeter::start()
{
    m_measureTimer.start();
}

void LevelMeter::stop()
{
    m_measureTimer.stop();
    dropSpeaking();
    setLevel(0);
}

void LevelMeter::dropSpeaking()
{
    m_hangOver.stop();
    setSpeaking(false);
}

bool LevelMeter::shouldPublish(double measured, double lastPublished)
{
    return std::abs(measured - lastPublished) > publishStep || (measured == 0 && lastPublished > 0);
}

void LevelMeter::applyMeasurement(double measured)
{
    if (shouldPublish(measured, m_level))
        setLevel(measured);
    if (measured > speakingThreshold) {
        setSpeaking(true);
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
