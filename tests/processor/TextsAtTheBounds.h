#pragma once

#include "catalogue/Params.h"

#include <string>
#include <vector>

namespace OrvTest
{

/** " u0=\"\" u1=\"\" ...": the given number of empty attributes no writer here knows. */
inline std::string unknownAttributes (int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += " u" + std::to_string (i) + "=\"\"";
    return text;
}

/** The given number of empty elements no writer here knows, each with that many attributes. */
inline std::string unknownChildren (int count, int attributesEach)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "<U" + unknownAttributes (attributesEach) + "/>";
    return text;
}

struct NamedText
{
    const char* what;
    std::string text;
};

/** State texts the reader takes, with program 1, that a save, adding the bank, the trim and a
    child for every parameter, could take beyond the reader's bounds. */
inline std::vector<NamedText> textsAtTheBounds()
{
    const auto volume = std::string (Orv::paramDefs[Orv::findParam ("Volume")].id);
    return {
        { "63 root attributes and a custom bank",
          "<Orvell2 program=\"1\" bankName=\"B\" bankData=\"One&#10;Two&#10;\"" + unknownAttributes (60) + "/>" },
        { "64 root attributes", "<Orvell2 program=\"1\"" + unknownAttributes (63) + "/>" },
        { "4095 unknown children", "<Orvell2 program=\"1\">" + unknownChildren (4095, 0) + "</Orvell2>" },
        { "129 children of 63 attributes", "<Orvell2 program=\"1\">" + unknownChildren (129, 63) + "</Orvell2>" },
        { "a parameter's child of 64 attributes and no value",
          "<Orvell2 program=\"1\"><PARAM id=\"" + volume + "\"" + unknownAttributes (63) + "/></Orvell2>" },
        { "4094 elements nested in a parameter's child",
          "<Orvell2 program=\"1\"><PARAM id=\"" + volume + "\" value=\"4\">" + unknownChildren (4094, 0) + "</PARAM></Orvell2>" },
        { "8189 attributes nested in a parameter's child",
          "<Orvell2 program=\"1\"><PARAM id=\"" + volume + "\" value=\"4\">" + unknownChildren (127, 64)
              + unknownChildren (1, 61) + "</PARAM></Orvell2>" },
    };
}

} // namespace OrvTest
