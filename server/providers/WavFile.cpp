/*
 * Writes and reads WAVE files by hand: the writer emits a fixed 44-byte header, the reader walks
 * the chunks until it finds the samples.
 */
#include "server/providers/WavFile.h"

#include <QDataStream>
#include <QIODevice>
#include <QtEndian>

namespace lumivale::server {

QByteArray wavFromPcm16Mono(const QByteArray &pcm, int sampleRate)
{
    // Clearing the lowest bit drops half a sample at the end: 5 bytes become 4.
    const quint32 dataBytes = quint32(pcm.size() & ~qsizetype(1));
    QByteArray wav;
    wav.reserve(44 + dataBytes);
    QDataStream out(&wav, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    // The RIFF size leaves out its own 8 bytes: 4 for "WAVE", 24 for the format chunk and 8 for
    // the data header make 36.
    out << quint32(36 + dataBytes);
    out.writeRawData("WAVEfmt ", 8);
    out << quint32(16) << quint16(1) << quint16(1) << quint32(sampleRate) << quint32(sampleRate * 2)
        << quint16(2) << quint16(16);
    out.writeRawData("data", 4);
    out << dataBytes;
    out.writeRawData(pcm.constData(), int(dataBytes));
    return wav;
}

std::optional<QByteArray> pcm16MonoFromWav(const QByteArray &wav, int sampleRate)
{
    if (wav.size() < 12 || !wav.startsWith("RIFF") || wav.mid(8, 4) != "WAVE")
        return std::nullopt;
    // These readers check no bounds; the size tests below must come before each use.
    const auto u16 = [&wav](qsizetype at) { return qFromLittleEndian<quint16>(wav.constData() + at); };
    const auto u32 = [&wav](qsizetype at) { return qFromLittleEndian<quint32>(wav.constData() + at); };
    bool formatFits = false;
    for (qsizetype at = 12; at + 8 <= wav.size();) {
        const QByteArray id = wav.mid(at, 4);
        const qint64 size = u32(at + 4);
        const qsizetype body = at + 8;
        if (size > wav.size() - body)
            return std::nullopt;
        if (id == "fmt ") {
            if (size < 16)
                return std::nullopt;
            formatFits = u16(body) == 1 && u16(body + 2) == 1 && u32(body + 4) == quint32(sampleRate)
                && u16(body + 14) == 16;
        } else if (id == "data") {
            // The format chunk has to come before the data, or the samples' layout is unknown.
            if (!formatFits)
                return std::nullopt;
            return wav.mid(body, size & ~qint64(1));
        }
        // A 5-byte chunk whose body starts at 20 ends at 25, so the next header is read at 26.
        at = body + size + (size & 1); // chunks are padded to an even length
    }
    return std::nullopt;
}

} // namespace lumivale::server
