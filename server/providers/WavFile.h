#pragma once

#include <QByteArray>

namespace lumivale::server {

// A RIFF/WAVE file around 16-bit little-endian mono PCM.
QByteArray wavFromPcm16Mono(const QByteArray &pcm, int sampleRate);

} // namespace lumivale::server
