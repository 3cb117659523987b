#include "server/providers/WavFile.h"

#include <QDataStream>
#include <QIODevice>

namespace lumivale::server {

QByteArray wavFromPcm16Mono(const QByteArray &pcm, int sampleRate)
{
    const quint32 dataBytes = quint32(pcm.size() & ~qsizetype(1));
    QByteArray wav;
    wav.reserve(44 + dataBytes);
    QDataStream out(&wav, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    out << quint32(36 + dataBytes);
    out.writeRawData("WAVEfmt ", 8);
    out << quint32(16) << quint16(1) << quint16(1) << quint32(sampleRate) << quint32(sampleRate * 2)
        << quint16(2) << quint16(16);
    out.writeRawData("data", 4);
    out << dataBytes;
    out.writeRawData(pcm.constData(), int(dataBytes));
    return wav;
}

} // namespace lumivale::server
