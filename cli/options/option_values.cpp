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
