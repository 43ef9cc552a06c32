/*
 * Turns option text into colour numbers and a clip rectangle. Both colour readers hand their own
 * word list and fallback to one shared lookup, so an unknown word still yields a colour. The clip
 * parser instead refuses the whole value at the first part that breaks a rule.
 */
#include "options/option_values.h"

#include <array>

#include "base/ascii_case.h"

namespace {

struct ColourWord {
    const char16_t* word;
    int colour;
};

int ColourFromWord(QStringView word, const std::array<ColourWord, 5>& words, int otherwise)
{
    for (const ColourWord& candidate : words)
        if (SameAsciiText(word, QStringView(candidate.word)))
            return candidate.colour;
    return otherwise;
}

}  // namespace

int BackColourFromWord(QStringView word)
{
    static constexpr std::array<ColourWord, 5> kWords{{{u"black", kColourBlack},
                                                       {u"red", kColourRed},
                                                       {u"green", kColourGreen},
                                                       {u"blue", kColourBlue},
                                                       {u"yellow", kColourYellow}}};
    return ColourFromWord(word, kWords, kColourWhite);
}

int FontColourFromWord(QStringView word)
{
    static constexpr std::array<ColourWord, 5> kWords{{{u"white", kColourWhite},
                                                       {u"red", kColourRed},
                                                       {u"green", kColourGreen},
                                                       {u"blue", kColourBlue},
                                                       {u"yellow", kColourYellow}}};
    return ColourFromWord(word, kWords, kColourBlack);
}

std::optional<QRect> ParseClip(QStringView value)
{
    // Empty parts are kept by the split, so "1,2,,4" still counts four and fails on its empty
    // third part.
    const QList<QStringView> parts = value.split(u',');
    if (parts.size() != 4)
        return std::nullopt;
    int numbers[4];
    for (int i = 0; i < 4; ++i) {
        const QStringView part = parts[i].trimmed();
        // Six digits at most keep the sums below within int: 999999 + 999999 is 1999998.
        if (part.isEmpty() || part.size() > 6)
            return std::nullopt;
        // A sign is refused here too, which is why X and Y need no check against 0 later.
        for (QChar c : part)
            if (c < u'0' || c > u'9')
                return std::nullopt;
        numbers[i] = part.toInt();
    }
    const auto [x, y, width, height] = numbers;
    if (width < 1 || height < 1 || x + width > kMostClipPixels || y + height > kMostClipPixels)
        return std::nullopt;
    return QRect(x, y, width, height);
}
