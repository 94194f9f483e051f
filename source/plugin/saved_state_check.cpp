#include "saved_state_check.h"

#include <expat.h>

#include <algorithm>
#include <cstdint>
#include <memory>

namespace SavedStateCheck
{
namespace
{
// The header that JUCE's copyXmlToBinary writes: "VC2!" as a little-endian
// 32-bit number, then the text's length.
constexpr std::uint32_t xmlMagic = 0x21324356;
constexpr int headerSize = 8;

std::uint32_t littleEndian32 (const unsigned char* bytes)
{
    return (std::uint32_t) bytes[0] | ((std::uint32_t) bytes[1] << 8) | ((std::uint32_t) bytes[2] << 16) | ((std::uint32_t) bytes[3] << 24);
}

// Strict UTF-8 (RFC 3629): no overlong forms, no surrogates, nothing above
// U+10FFFF, and no NUL, which would end the text early for JUCE's reader.
bool isValidUtf8WithoutNul (const unsigned char* text, std::size_t length)
{
    std::size_t i = 0;
    while (i < length)
    {
        const unsigned char lead = text[i];
        if (lead == 0)
            return false;
        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        int continuationBytes = 0;
        unsigned char lowest = 0x80, highest = 0xbf; // allowed range of the second byte
        if (lead >= 0xc2 && lead <= 0xdf)
            continuationBytes = 1;
        else if (lead >= 0xe0 && lead <= 0xef)
        {
            continuationBytes = 2;
            if (lead == 0xe0) lowest = 0xa0;        // overlong
            if (lead == 0xed) highest = 0x9f;       // surrogates
        }
        else if (lead >= 0xf0 && lead <= 0xf4)
        {
            continuationBytes = 3;
            if (lead == 0xf0) lowest = 0x90;        // overlong
            if (lead == 0xf4) highest = 0x8f;       // above U+10FFFF
        }
        else
            return false;

        if (length - i <= (std::size_t) continuationBytes)
            return false;
        for (int k = 1; k <= continuationBytes; ++k)
        {
            const unsigned char byte = text[i + (std::size_t) k];
            if (byte < (k == 1 ? lowest : 0x80) || byte > (k == 1 ? highest : 0xbf))
                return false;
        }
        i += (std::size_t) continuationBytes + 1;
    }
    return true;
}

struct ExpatCheck
{
    XML_Parser parser = nullptr;
    int depth = 0;
    bool refused = false;

    void refuse()
    {
        refused = true;
        XML_StopParser (parser, XML_FALSE);
    }

    static ExpatCheck& of (void* userData) { return *static_cast<ExpatCheck*> (userData); }

    static void XMLCALL startElement (void* userData, const XML_Char*, const XML_Char**)
    {
        auto& check = of (userData);
        if (++check.depth > deepestNesting)
            check.refuse();
    }

    static void XMLCALL endElement (void* userData, const XML_Char*) { --of (userData).depth; }

    // Expat reports the XML declaration separately, so any instruction here is another one.
    static void XMLCALL processingInstruction (void* userData, const XML_Char*, const XML_Char*) { of (userData).refuse(); }

    static void XMLCALL startDoctype (void* userData, const XML_Char*, const XML_Char*, const XML_Char*, int) { of (userData).refuse(); }

    static void XMLCALL entityDeclaration (void* userData, const XML_Char*, int, const XML_Char*, int,
                                           const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*)
    {
        of (userData).refuse();
    }
};

struct ParserDeleter
{
    void operator() (XML_Parser parser) const { XML_ParserFree (parser); }
};

bool isXmlWhitespace (char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
} // namespace

bool isWellFormedText (const char* text, std::size_t length)
{
    // JUCE's reader stops at the first NUL, so NULs that only end the text
    // (a terminator taken in by a length field that runs past the text) are
    // not part of what it reads. It also skips leading whitespace, which
    // Expat would not accept before the declaration.
    while (length > 0 && text[length - 1] == '\0')
        --length;
    while (length > 0 && isXmlWhitespace (*text))
    {
        ++text;
        --length;
    }

    if (length == 0 || ! isValidUtf8WithoutNul (reinterpret_cast<const unsigned char*> (text), length))
        return false;

    // Told the encoding, Expat ignores whatever the declaration claims: JUCE reads UTF-8.
    const std::unique_ptr<XML_ParserStruct, ParserDeleter> parser (XML_ParserCreate ("UTF-8"));
    if (parser == nullptr)
        return false;

    ExpatCheck check;
    check.parser = parser.get();
    XML_SetUserData (parser.get(), &check);
    XML_SetElementHandler (parser.get(), ExpatCheck::startElement, ExpatCheck::endElement);
    XML_SetProcessingInstructionHandler (parser.get(), ExpatCheck::processingInstruction);
    XML_SetStartDoctypeDeclHandler (parser.get(), ExpatCheck::startDoctype);
    XML_SetEntityDeclHandler (parser.get(), ExpatCheck::entityDeclaration);

    const bool parsed = XML_Parse (parser.get(), text, (int) length, XML_TRUE) == XML_STATUS_OK;
    return parsed && ! check.refused;
}

bool holdsWellFormedText (const void* state, int sizeInBytes)
{
    if (state == nullptr || sizeInBytes <= headerSize || sizeInBytes > largestState)
        return false;

    // The same reading as JUCE's getXmlFromBinary: the text runs for the
    // length field's count of bytes, or to the end of the data if that is shorter.
    const auto* bytes = static_cast<const unsigned char*> (state);
    if (littleEndian32 (bytes) != xmlMagic)
        return false;
    const auto statedLength = (std::int32_t) littleEndian32 (bytes + 4);
    if (statedLength <= 0)
        return false;

    const auto length = (std::size_t) std::min (sizeInBytes - headerSize, statedLength);
    return isWellFormedText (reinterpret_cast<const char*> (bytes + headerSize), length);
}
// Any exponent in the text is checked, not only the one JUCE would reach:
// a text that merely looks like it carries one is no number worth reading.
bool hasReadableExponent (std::string_view number)
{
    constexpr int mostExponentDigits = 9;
    for (std::size_t i = 0; i < number.size(); ++i)
    {
        if (number[i] != 'e' && number[i] != 'E')
            continue;
        std::size_t digit = i + 1;
        if (digit < number.size() && (number[digit] == '+' || number[digit] == '-'))
            ++digit;
        while (digit < number.size() && number[digit] == '0')
            ++digit;
        int significant = 0;
        while (digit < number.size() && number[digit] >= '0' && number[digit] <= '9')
        {
            ++digit;
            if (++significant > mostExponentDigits)
                return false;
        }
    }
    return true;
}
} // namespace SavedStateCheck
