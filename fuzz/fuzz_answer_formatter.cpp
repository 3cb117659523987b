#include "formatting/AnswerFormatter.h"

#include <cstdlib>

using lumivale::formatting::AnswerFormatter;

namespace {

// Random bytes seldom spell a fence or a card, so half the inputs are spelled with the
// pieces the formatter reacts to.
constexpr const char16_t *markup[] = {
    u"`",
    u"```",
    u"*",
    u"**",
    u"\n",
    u" ",
    u"#",
    u"- ",
    u"1. ",
    u"•",
    u"\r",
    u":",
    u"Action",
    u"key TAKEAWAY",
    u"say this",
    u"Spoken",
    u"py",
    u"x",
    // A streamed line's head is settled after 16 characters unless its digits may yet
    // become a number: long runs of both reach that point.
    u"2024",
    u"Recommendation",
};

QString answerFrom(const uint8_t *data, size_t size)
{
    if (size == 0 || data[0] % 2 == 0)
        return QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    QString text;
    for (size_t i = 1; i < size; ++i)
        text += QStringView(markup[data[i] % std::size(markup)]);
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString answer = answerFrom(data, size);
    // The cut points come from the input too, so the fuzzer can steer them.
    uint32_t cuts = size > 0 ? data[size - 1] * 2654435761u : 0;
    AnswerFormatter streamed;
    for (qsizetype at = 0; at < answer.size();) {
        cuts = cuts * 1664525u + 1013904223u;
        const qsizetype piece = qMin(answer.size() - at, qsizetype(1 + (cuts >> 24) % 24));
        streamed.append(QStringView(answer).sliced(at, piece));
        at += piece;
        if (streamed.blocks() != AnswerFormatter::format(streamed.text()))
            std::abort();
    }
    if (streamed.text() != answer)
        std::abort();
    return 0;
}
