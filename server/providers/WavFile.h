#pragma once

#include <QByteArray>

#include <optional>

namespace lumivale::server {

// A RIFF/WAVE file around 16-bit little-endian mono PCM.
QByteArray wavFromPcm16Mono(const QByteArray &pcm, int sampleRate);

// The samples of a RIFF/WAVE file that holds 16-bit little-endian mono PCM at
// sampleRate; none for any other file. Chunks other than "fmt " and "data"
// are skipped; a chunk that claims more bytes than the file has is refused.
std::optional<QByteArray> pcm16MonoFromWav(const QByteArray &wav, int sampleRate);

} // namespace lumivale::server
