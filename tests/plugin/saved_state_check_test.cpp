// The check that stands between a saved state and JUCE's XML reader: every
// text the plug-in writes, and the variants XML allows, pass; anything JUCE's
// reader should not be given is refused.

#include "plugin/saved_state_check.h"
#include "saved_state.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace
{
// Some cases put this declaration in front of other text, to test what may or may not come before
// it.
const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
// Text of the shape the plug-in writes: the declaration, a space, then a Parameters root with four
// PARAM children. Cases below cut, pad or extend it.
const std::string saved = declaration + " <Parameters><PARAM id=\"density\" value=\"0.5\"/><PARAM id=\"entropy\" value=\"0.0\"/>"
                                        "<PARAM id=\"freeze\" value=\"0.0\"/><PARAM id=\"orbit\" value=\"0.0\"/></Parameters>";

// nested (2) gives "<a><a></a></a>", so nested (n) is exactly n levels deep, used at
// deepestNesting and one beyond it.
std::string nested (int depth)
{
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "<a>";
    for (int i = 0; i < depth; ++i)
        text += "</a>";
    return text;
}

// std::string keeps the inserted NUL because it tracks its length, so the check is handed a NUL
// with text after it.
std::string withNul (std::string text, size_t at)
{
    text.insert (at, 1, '\0');
    return text;
}

// A failing expectation prints name, so each row identifies itself.
struct Case
{
    const char* name;
    std::string text;
    bool passes;
};
} // namespace

TEST (SavedStateCheck, PassesWellFormedTextAndRefusesEverythingElse)
{
    // Trailing NULs within the length pass while a NUL followed by more text fails, and ASCII
    // under another encoding's declaration passes while a byte above 0x7F under it fails.
    const Case cases[] = {
        { "what the plug-in saves", saved, true },
        { "no declaration", "<Parameters/>", true },
        { "whitespace before the declaration", " \r\n\t" + saved, true },
        { "a terminating NUL inside the length", saved + std::string (3, '\0'), true },
        { "comments, CDATA and character references", declaration + "<!-- c --><Parameters a='&amp;&#x41;&#66;'><![CDATA[<x>]]></Parameters><!-- d -->\n", true },
        { "non-ASCII text", "<Parameters note=\"Gr\xc3\xbc\xc3\x9f \xe2\x9c\x93 \xf0\x9f\x8e\xb9\"/>", true },
        { "a declaration naming another encoding, ASCII text", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><Parameters/>", true },
        { "nesting at the limit", nested (SavedStateCheck::deepestNesting), true },

        { "empty", "", false },
        { "only whitespace and NULs", std::string (" \n\0\0", 4), false },
        { "a NUL inside the text", withNul (saved, 60), false },
        { "text after the root element", saved + "<Parameters/>", false },
        { "junk after the root element", saved + "JUCE", false },
        { "ends inside an element", saved.substr (0, saved.size() - 5), false },
        { "unquoted attribute", "<Parameters a=1/>", false },
        { "mismatched tags", "<Parameters></Param>", false },
        { "processing instruction inside", "<Parameters><?x?></Parameters>", false },
        { "processing instruction after the root", "<Parameters/><?x y?>", false },
        { "processing instruction before the root", "<?x?><Parameters/>", false },
        { "declaration not at the start", "<!-- c -->" + saved, false },
        { "DOCTYPE", "<!DOCTYPE Parameters><Parameters/>", false },
        { "entity declaration", "<!DOCTYPE P [<!ENTITY e \"x\">]><P>&e;</P>", false },
        { "undefined entity", "<Parameters a='&e;'/>", false },
        { "reference to NUL", "<Parameters a='&#0;'/>", false },
        { "reference beyond Unicode", "<Parameters a='&#x110000;'/>", false },
        { "nesting beyond the limit", nested (SavedStateCheck::deepestNesting + 1), false },
        { "byte 0xFF", "<Parameters a='\xff'/>", false },
        { "Latin-1 under its own declaration", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><Parameters a='\xe9'/>", false },
        { "overlong encoding", "<Parameters a='\xc0\xaf'/>", false },
        { "overlong three bytes", "<Parameters a='\xe0\x80\xaf'/>", false },
        { "surrogate", "<Parameters a='\xed\xa0\x80'/>", false },
        { "beyond U+10FFFF", "<Parameters a='\xf4\x90\x80\x80'/>", false },
        { "lone continuation byte", "<Parameters a='\x80'/>", false },
        { "ends inside a character", "<Parameters/>\xe2\x9c", false },
        { "UTF-16 byte order mark", "\xfe\xff<Parameters/>", false },
    };

    // The explicit size carries embedded and trailing NULs through to the check.
    for (const auto& c : cases)
        EXPECT_EQ (SavedStateCheck::isWellFormedText (c.text.data(), c.text.size()), c.passes) << c.name;
}

TEST (SavedStateCheck, ReadsTheTextAsJuceDoes)
{
    // savedStateBytes writes this byte count of saved into the header's length field.
    const auto length = (std::int32_t) saved.size();
    // The good cases carry this header value; the "wrong magic" case swaps in another one to be
    // refused.
    const auto magic = savedStateMagic;

    // "header only" keeps just the first 8 bytes. The two size-limit cases differ by a single byte
    // of padding, which puts one just at largestState and the other just over it.
    const Case cases[] = {
        { "a saved state", savedStateBytes (magic, length, saved), true },
        { "length field past the end", savedStateBytes (magic, 1 << 30, saved), true },
        { "length field covering the terminator", savedStateBytes (magic, length + 1, saved), true },
        // What JUCE reads runs past the first NUL, up to the stated length.
        { "bytes after a NUL inside the stated length", savedStateBytes (magic, length + 5, saved + std::string ("\0<?x", 4)), false },
        { "wrong magic", savedStateBytes (0x21334356, length, saved), false },
        { "length field zero", savedStateBytes (magic, 0, saved), false },
        { "length field negative", savedStateBytes (magic, -1, saved), false },
        { "header only", savedStateBytes (magic, length, "").substr (0, 8), false },
        { "at the size limit", savedStateBytes (magic, length, saved, (size_t) SavedStateCheck::largestState - saved.size() - 9), true },
        { "over the size limit", savedStateBytes (magic, length, saved, (size_t) SavedStateCheck::largestState - saved.size() - 8), false },
    };

    // Unlike isWellFormedText, this is given the whole saved block, header included, with an int
    // size.
    for (const auto& c : cases)
        EXPECT_EQ (SavedStateCheck::holdsWellFormedText (c.text.data(), (int) c.text.size()), c.passes) << c.name;
    // A null pointer is refused even when the size claims 100 bytes.
    EXPECT_FALSE (SavedStateCheck::holdsWellFormedText (nullptr, 100));
}

// JUCE's number reader overflows an int on an exponent of ten or more
// significant digits; such a value is not read at all.
TEST (SavedStateCheck, KnowsWhichExponentsJuceCanRead)
{
    // This local Case hides the file's Case within this test.
    struct Case
    {
        const char* text;
        bool readable;
    };
    // Leading zeros are not significant: "1e0000000000000000000000000002" has one significant
    // exponent digit and passes, while "1e1000000000" has ten and fails. The last case shows that
    // an exponent counts wherever it stands in the text. "" and "nan" have no exponent and pass.
    const Case cases[] = {
        { "0.5", true },
        { "1e3", true },
        { "2.5E-7", true },
        { "1e+999999999", true },
        { "1e0000000000000000000000000002", true },
        { "nan", true },
        { "", true },
        { "1e1000000000", false },
        { "1E-2147483648", false },
        { "0000000001363957936985577881E0000000000001363957936985577881E00", false },
        { "7 and then e12345678901", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (SavedStateCheck::hasReadableExponent (c.text), c.readable) << c.text;
}
