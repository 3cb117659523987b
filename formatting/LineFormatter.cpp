#include "formatting/LineFormatter.h"

#include <QLatin1String>

#include <algorithm>

namespace lumivale::formatting {

namespace {

struct StarWord {
    QLatin1String word;
    QLatin1String label; // the word as a card shows it, whatever its case in the answer
    Tone tone;
};

constexpr StarWord starWords[] = {
    { QLatin1String("Situation"), QLatin1String("Situation"), Tone::Amber },
    { QLatin1String("Task"), QLatin1String("Task"), Tone::Sky },
    { QLatin1String("Action"), QLatin1String("Action"), Tone::Green },
    { QLatin1String("Result"), QLatin1String("Result"), Tone::Purple },
    { QLatin1String("Key Takeaway"), QLatin1String("Key takeaway"), Tone::Amber },
    { QLatin1String("Recommendation"), QLatin1String("Recommendation"), Tone::Amber },
};

char16_t asciiLower(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c;
}

// Words are matched in ASCII only: a letter that merely folds to an ASCII one ("ſ") is no match.
bool startsWithWord(QStringView text, QLatin1String word)
{
    if (text.size() < word.size())
        return false;
    for (qsizetype i = 0; i < word.size(); ++i) {
        if (asciiLower(text[i].unicode()) != asciiLower(char16_t(word[i].unicode())))
            return false;
    }
    return true;
}

qsizetype skipSpaces(QStringView line, qsizetype at)
{
    while (at < line.size() && line[at].isSpace())
        ++at;
    return at;
}

qsizetype skipUpTo(QStringView line, qsizetype at, QChar c, qsizetype most)
{
    const qsizetype limit = qMin(line.size(), at + most);
    while (at < limit && line[at] == c)
        ++at;
    return at;
}

LineHead head(BlockKind kind, QStringView text, Tone tone = Tone::Plain, QString label = {})
{
    return { kind, tone, std::move(label), text };
}

// The word is matched as a prefix, so "Actions taken" is an Action card reading "s taken":
// models write the label glued to its text often enough that a word boundary would lose cards.
std::optional<LineHead> starCard(QStringView line)
{
    const qsizetype wordStart = skipUpTo(line, 0, u'*', 3);
    if (wordStart > 2 || wordStart == line.size())
        return std::nullopt;
    // A streamed line's head is looked at again on every token until it is settled: most lines
    // start with a letter no card word does.
    const char16_t first = asciiLower(line[wordStart].unicode());
    for (const StarWord &star : starWords) {
        if (asciiLower(char16_t(star.word[0].unicode())) != first
            || !startsWithWord(line.sliced(wordStart), star.word))
            continue;
        const qsizetype afterWord = wordStart + star.word.size();
        const qsizetype afterStars = skipUpTo(line, afterWord, u'*', 2);
        qsizetype textStart = skipUpTo(line, afterStars, u':', 1);
        // "**Result:** text": a bold opened before the word closes after the
        // colon, and left there it would turn the rest of the line inside out.
        if (textStart > afterStars)
            textStart = skipUpTo(line, textStart, u'*', wordStart - (afterStars - afterWord));
        textStart = skipSpaces(line, textStart);
        return head(BlockKind::Star, line.sliced(textStart), star.tone, star.label);
    }
    return std::nullopt;
}

std::optional<LineHead> numberedLine(QStringView line)
{
    qsizetype dot = 0;
    while (dot < line.size() && line[dot] >= u'0' && line[dot] <= u'9')
        ++dot;
    if (dot == 0 || dot + 1 >= line.size() || line[dot] != u'.' || !line[dot + 1].isSpace())
        return std::nullopt;
    return head(
        BlockKind::Numbered, line.sliced(skipSpaces(line, dot + 1)), Tone::Plain, line.first(dot).toString());
}

std::optional<LineHead> bulletLine(QStringView line)
{
    static constexpr QStringView markers = u"•-*";
    if (line.size() < 2 || !markers.contains(line[0]) || !line[1].isSpace())
        return std::nullopt;
    return head(BlockKind::Bullet, line.sliced(skipSpaces(line, 1)));
}

std::optional<LineHead> heading(QStringView line)
{
    if (!line.startsWith(u'#'))
        return std::nullopt;
    qsizetype textStart = 0;
    while (textStart < line.size() && line[textStart] == u'#')
        ++textStart;
    const QStringView text = line.sliced(skipSpaces(line, textStart));
    return head(BlockKind::Heading, text, asksToBeSpoken(text) ? Tone::Amber : Tone::Plain);
}

// Whether the rules have read everything that decided this head. A line of another kind is
// decided by the characters up to its text; a paragraph only once no card word can still
// begin it (the first 16 characters: "**Recommendation") and its digits, if any, are not
// followed by ". ". A heading's tone is not covered: it may yet say "say this".
bool isFinal(QStringView line, const LineHead &head)
{
    if (head.text.isEmpty())
        return false;
    if (head.kind != BlockKind::Paragraph)
        return true;
    constexpr qsizetype decidingLength = 16;
    qsizetype digits = 0;
    while (digits < line.size() && line[digits] >= u'0' && line[digits] <= u'9')
        ++digits;
    return line.size() >= decidingLength && digits + 1 < line.size();
}

std::optional<LineHead> headOf(QStringView line)
{
    for (const auto rule : { starCard, numberedLine, bulletLine, heading }) {
        if (auto found = rule(line))
            return found;
    }
    return head(BlockKind::Paragraph, line);
}

} // namespace

// Headings match these words with Unicode case folding ("ſpoken" counts), which the library's
// search does at a cost that outweighs the rest of a heading's streamed refresh. On ASCII text
// folding is plain ASCII case, so the usual heading is matched by hand.
bool asksToBeSpoken(QStringView text)
{
    constexpr QLatin1String words[] = { QLatin1String("spoken"), QLatin1String("say this") };
    const bool ascii = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
    if (!ascii) {
        return std::any_of(std::begin(words), std::end(words),
            [&](QLatin1String word) { return text.contains(word, Qt::CaseInsensitive); });
    }
    for (qsizetype at = 0; at < text.size(); ++at) {
        for (const QLatin1String word : words) {
            if (startsWithWord(text.sliced(at), word))
                return true;
        }
    }
    return false;
}

std::optional<LineHead> lineHead(QStringView line)
{
    line = line.trimmed();
    if (line.isEmpty())
        return std::nullopt;
    std::optional<LineHead> found = headOf(line);
    found->final = isFinal(line, *found);
    return found;
}

} // namespace lumivale::formatting
