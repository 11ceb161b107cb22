/*
 * Pulls XML tokens straight out of a byte buffer by moving one pointer, FPos, towards FEnd. The
 * constructor steps over a byte order mark, checks the bytes once and reads the XML declaration;
 * Next() then looks at the character at FPos and hands over to the start tag, end tag, text, CDATA
 * or skipping code. Names and raw values are views into the caller's buffer, which must outlive
 * the scanner. Text and attribute values are checked when passed and decoded only when asked for.
 * A failure sets FFailed for good, and from then on Next() returns only Unsupported.
 */
#include "sheets/XmlScanner.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace {

// Bits rather than plain values, as one byte can be in several classes: a letter is both
// kNameStart and kNameChar.
enum : unsigned char
{
    kNameStart = 1,
    kNameChar = 2,
    kSpace = 4,
    kSpecial = 8, // needs a look in text: & ] <
};

// Names of ASCII letters, digits and . - _ : only; anything else is left to QXmlStreamReader.
constexpr std::array<unsigned char, 256> kClass = [] {
    // Filled at compile time. Bytes from 0x80 up keep 0 and so belong to no class.
    std::array<unsigned char, 256> t{};
    for (int c = 0; c < 256; ++c) {
        const bool start = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
        if (start)
            t[c] |= kNameStart | kNameChar;
        // Digits, '-' and '.' may continue a name but not start one, so "1a" is refused by
        // ReadName.
        if ((c >= '0' && c <= '9') || c == '-' || c == '.')
            t[c] |= kNameChar;
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r')
            t[c] |= kSpace;
        if (c == '&' || c == ']' || c == '<')
            t[c] |= kSpecial;
    }
    return t;
}();

bool IsSpace(char c)
{
    // The cast matters where char is signed: a byte from 0x80 up would otherwise be a negative
    // index.
    return kClass[(unsigned char)c] & kSpace;
}

// Applied to raw characters and to character references alike, so "&#0;" is refused just as a raw
// zero byte is.
bool IsXmlChar(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// Valid UTF-8 holding only characters XML allows.
bool IsXmlText(const unsigned char *p, const unsigned char *end)
{
    while (p < end) {
        // Eight bytes at a time while they are printable ASCII (no byte >= 0x80 or < 0x20).
        if (end - p >= 8) {
            std::uint64_t w;
            // p can stand at any address, so the word is copied out instead of read through a cast
            // pointer.
            std::memcpy(&w, p, 8);
            constexpr std::uint64_t kHigh = 0x8080808080808080ull, kSpaces = 0x2020202020202020ull;
            // Subtracting 0x20 from a byte below 0x20 borrows and sets its high bit: a tab gives
            // 0x09 - 0x20 = 0xE9. A borrow may also flag the byte after it, which only sends the
            // loop to the bytewise path below; no bad byte slips through.
            if (((w & kHigh) | ((w - kSpaces) & ~w & kHigh)) == 0) {
                p += 8;
                continue;
            }
        }
        const unsigned c = *p;
        if (c < 0x80) {
            if (c < 0x20 && c != 0x9 && c != 0xA && c != 0xD)
                return false;
            ++p;
            continue;
        }
        int more = 0;
        char32_t code = 0, least = 0;
        // 0xC0 and 0xC1 could only start an overlong form and 0xF5 upwards only a code past
        // U+10FFFF, so none of them is accepted as a lead byte.
        if (c >= 0xC2 && c <= 0xDF) {
            more = 1, code = c & 0x1F, least = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            more = 2, code = c & 0x0F, least = 0x800;
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3, code = c & 0x07, least = 0x10000;
        } else {
            return false;
        }
        // The sequence takes more + 1 bytes. E4 BD at the very end has more = 2 and two bytes
        // left, so it is refused before p[2] is read.
        if (end - p <= more)
            return false;
        for (int i = 1; i <= more; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (p[i] & 0x3F);
        }
        // E2 82 AC builds 0x2, 0x82, 0x20AC and passes. E0 80 AF builds 0x2F, below the least
        // value 0x800 for three bytes, and is refused as overlong.
        if (code < least || (code >= 0xD800 && code <= 0xDFFF) || !IsXmlChar(code))
            return false;
        p += more + 1;
    }
    return true;
}

// Takes only codes that Reference() has accepted, so the last branch never sees one above
// 0x10FFFF. 0xE9 becomes C3 A9: 0xC0 | 3, then 0x80 | 0x29.
void AppendUtf8(char32_t c, QByteArray *out)
{
    if (c < 0x80) {
        out->append(char(c));
    } else if (c < 0x800) {
        out->append(char(0xC0 | (c >> 6)));
        out->append(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out->append(char(0xE0 | (c >> 12)));
        out->append(char(0x80 | ((c >> 6) & 0x3F)));
        out->append(char(0x80 | (c & 0x3F)));
    } else {
        out->append(char(0xF0 | (c >> 18)));
        out->append(char(0x80 | ((c >> 12) & 0x3F)));
        out->append(char(0x80 | ((c >> 6) & 0x3F)));
        out->append(char(0x80 | (c & 0x3F)));
    }
}

// The reference at p ('&'); false when it is none XML knows without a DTD.
bool Reference(const char *p, const char *end, char32_t *code, const char **after)
{
    // The search for ';' gives up after a dozen or so characters, so a stray '&' does not cost a
    // scan of the whole run. The longest form accepted below, "&#x" with eight digits, still fits.
    const char *semi = p + 1;
    while (semi < end && semi - p <= 12 && *semi != ';')
        ++semi;
    if (semi >= end || *semi != ';')
        return false;
    const QByteArrayView name(p + 1, semi - p - 1);
    *after = semi + 1;
    if (name == "lt")
        *code = '<';
    else if (name == "gt")
        *code = '>';
    else if (name == "amp")
        *code = '&';
    else if (name == "quot")
        *code = '"';
    else if (name == "apos")
        *code = '\'';
    else if (name.size() >= 2 && name[0] == '#') {
        // Only a small x marks hexadecimal; in "&#X41;" the X is taken for a decimal digit and
        // refused.
        const bool hex = name[1] == 'x';
        const QByteArrayView digits = name.sliced(hex ? 2 : 1);
        // Eight digits at most keep the value within 32 bits, even as FFFFFFFF. Longer forms with
        // leading zeros are refused too.
        if (digits.isEmpty() || digits.size() > 8)
            return false;
        char32_t value = 0;
        for (char d : digits) {
            int v = -1;
            if (d >= '0' && d <= '9')
                v = d - '0';
            else if (hex && d >= 'a' && d <= 'f')
                v = d - 'a' + 10;
            else if (hex && d >= 'A' && d <= 'F')
                v = d - 'A' + 10;
            if (v < 0)
                return false;
            // "&#65;" goes 6, then 6 * 10 + 5 = 65, the letter A.
            value = value * (hex ? 16 : 10) + char32_t(v);
        }
        if (!IsXmlChar(value))
            return false;
        *code = value;
    } else {
        return false;
    }
    return true;
}

// For "x:row" the colon is at 1 and the result is "row". A name with two colons does not get this
// far, as Declared() refuses it in the start tag.
QByteArrayView LocalName(QByteArrayView qualified, qsizetype colon)
{
    return colon < 0 ? qualified : qualified.sliced(colon + 1);
}

} // namespace

XmlScanner::XmlScanner(QByteArrayView xml) : FPos(xml.data()), FEnd(xml.data() + xml.size())
{
    if (!FPos) {
        FFailed = true;
        return;
    }
    if (FEnd - FPos >= 3 && std::memcmp(FPos, "\xEF\xBB\xBF", 3) == 0)
        FPos += 3;
    // Checking all bytes up front lets the rest of the scanner search for ASCII marks bytewise: in
    // valid UTF-8 no byte of a longer character is below 0x80. The declaration is read only if
    // that check passes.
    FFailed = !IsXmlText(reinterpret_cast<const unsigned char *>(FPos),
                         reinterpret_cast<const unsigned char *>(FEnd)) ||
              !ReadDeclaration();
}

// Returns the token so that a caller can leave with one statement. Nothing resets FFailed.
XmlScanner::Token XmlScanner::Fail()
{
    FFailed = true;
    return Unsupported;
}

// <?xml version="1.0" [encoding="UTF-8"] [standalone="yes|no"]?>, in that order, or none.
bool XmlScanner::ReadDeclaration()
{
    // The white space after "<?xml" tells a declaration from an instruction such as
    // "<?xml-stylesheet"; that one stays at FPos for SkipMisc().
    if (FEnd - FPos < 6 || std::memcmp(FPos, "<?xml", 5) != 0 || !IsSpace(FPos[5]))
        return true;
    const char *p = FPos + 5;
    int step = 0; // 0 version, 1 encoding, 2 standalone
    for (;;) {
        const char *before = p;
        while (p < FEnd && IsSpace(*p))
            ++p;
        if (FEnd - p >= 2 && p[0] == '?' && p[1] == '>') {
            FPos = p + 2;
            // A declaration that closes before naming a version is refused.
            return step > 0;
        }
        // No white space was passed, so this part is glued to the one before it, as in
        // version="1.0"encoding="UTF-8".
        if (p == before)
            return false;
        const char *nameFrom = p;
        while (p < FEnd && (kClass[(unsigned char)*p] & kNameChar))
            ++p;
        const QByteArrayView name(nameFrom, p - nameFrom);
        while (p < FEnd && IsSpace(*p))
            ++p;
        if (p >= FEnd || *p != '=')
            return false;
        ++p;
        while (p < FEnd && IsSpace(*p))
            ++p;
        if (p >= FEnd || (*p != '"' && *p != '\''))
            return false;
        const char quote = *p++;
        const char *valueFrom = p;
        while (p < FEnd && *p != quote)
            ++p;
        if (p >= FEnd)
            return false;
        const QByteArrayView value(valueFrom, p - valueFrom);
        ++p;
        // step only moves forward: version leads to 1, encoding to 2, standalone from either to 3,
        // where nothing more is accepted. A repeated or swapped part therefore ends in false, as
        // does any encoding but UTF-8.
        if (step == 0 && name == "version" && value == "1.0")
            step = 1;
        else if (step == 1 && name == "encoding" &&
                 value.compare("UTF-8", Qt::CaseInsensitive) == 0)
            step = 2;
        else if ((step == 1 || step == 2) && name == "standalone" &&
                 (value == "yes" || value == "no"))
            step = 3;
        else
            return false;
    }
}

// Moves FPos past the construct on success; after false its position no longer counts, as Next()
// fails.
bool XmlScanner::SkipMisc()
{
    const qsizetype left = FEnd - FPos;
    if (left >= 4 && std::memcmp(FPos, "<!--", 4) == 0) {
        const QByteArrayView rest(FPos + 4, left - 4);
        const qsizetype dashes = rest.indexOf("--");
        // The first "--" must be the one that closes the comment, as XML allows none inside. In
        // "<!--a-->" the rest is "a-->", dashes is 1, '>' stands at 3 and FPos moves to 4 in the
        // rest.
        if (dashes < 0 || dashes + 2 >= rest.size() || rest[dashes + 2] != '>')
            return false;
        FPos = rest.data() + dashes + 3;
        return true;
    }
    if (left < 2 || FPos[1] != '?')
        return false; // a DTD or a stray <!
    FPos += 2;
    QByteArrayView target;
    qsizetype colon = -1;
    // The target "xml" in any case is refused: a declaration is valid only at the very start,
    // where ReadDeclaration() has already taken it.
    if (!ReadName(&target, &colon) || colon != -1 ||
        target.compare("xml", Qt::CaseInsensitive) == 0)
        return false;
    const QByteArrayView rest(FPos, FEnd - FPos);
    if (rest.startsWith("?>")) {
        FPos += 2;
        return true;
    }
    if (rest.isEmpty() || !IsSpace(rest[0]))
        return false;
    const qsizetype close = rest.indexOf("?>");
    if (close < 0)
        return false;
    FPos += close + 2;
    return true;
}

// Leaves FPos behind the name. colon becomes the offset of a single colon, 1 for "a:b", and -2
// once a second one is met, where it stays.
bool XmlScanner::ReadName(QByteArrayView *name, qsizetype *colon)
{
    const char *from = FPos;
    if (FPos >= FEnd || !(kClass[(unsigned char)*FPos] & kNameStart))
        return false;
    *colon = -1;
    for (; FPos < FEnd && (kClass[(unsigned char)*FPos] & kNameChar); ++FPos)
        if (*FPos == ':')
            *colon = *colon == -1 ? FPos - from : -2;
    // A byte from 0x80 up could continue the name in XML, so the scanner gives up instead of
    // cutting the name short.
    if (FPos < FEnd && (unsigned char)(*FPos) >= 0x80)
        return false;
    *name = QByteArrayView(from, FPos - from);
    return true;
}

// A name without a colon needs no declaration. An empty prefix, an empty local part and a second
// colon (-2) are refused here, not in ReadName().
bool XmlScanner::Declared(QByteArrayView qualified, qsizetype colon) const
{
    if (colon == -1)
        return true;
    if (colon <= 0 || colon == qualified.size() - 1)
        return false;
    const QByteArrayView prefix = qualified.first(colon);
    if (prefix == "xml")
        return true;
    for (const Prefix &p : FPrefixes)
        if (Same(p.Name, prefix))
            return true;
    return false;
}

// Needs an open element. Prefixes are added in order of depth, so those of the innermost element
// are at the back; the depth must be read before FOpen shrinks.
void XmlScanner::PopElement()
{
    const size_t depth = FOpen.size();
    while (!FPrefixes.empty() && FPrefixes.back().Depth == depth)
        FPrefixes.pop_back();
    FOpen.pop_back();
}

XmlScanner::Token XmlScanner::StartTag()
{
    ++FPos;
    QByteArrayView qualified;
    qsizetype colon = -1;
    // An element after the root has closed would be a second root.
    if (!ReadName(&qualified, &colon) || (FSeenRoot && FOpen.empty()))
        return Fail();
    FAttrs.clear();
    for (;;) {
        const char *before = FPos;
        while (FPos < FEnd && IsSpace(*FPos))
            ++FPos;
        if (FPos >= FEnd)
            return Fail();
        if (*FPos == '>') {
            ++FPos;
            break;
        }
        // "<c/>" is reported as "<c></c>" would be: the start now, the end through FPendingEnd at
        // the following Next().
        if (*FPos == '/') {
            if (FEnd - FPos < 2 || FPos[1] != '>')
                return Fail();
            FPos += 2;
            FPendingEnd = true;
            break;
        }
        QByteArrayView name;
        qsizetype nameColon = -1;
        // FPos == before means no white space came before this attribute, as in a="1"b="2".
        if (FPos == before || !ReadName(&name, &nameColon))
            return Fail();
        while (FPos < FEnd && IsSpace(*FPos))
            ++FPos;
        if (FPos >= FEnd || *FPos != '=')
            return Fail();
        ++FPos;
        while (FPos < FEnd && IsSpace(*FPos))
            ++FPos;
        if (FPos >= FEnd || (*FPos != '"' && *FPos != '\''))
            return Fail();
        const char quote = *FPos++;
        const char *close =
            static_cast<const char *>(std::memchr(FPos, quote, size_t(FEnd - FPos)));
        // The references are checked here, so decoding the value later cannot fail.
        if (!close || !CheckRun(FPos, close, true))
            return Fail();
        for (const Attr &a : FAttrs)
            if (Same(a.Name, name))
                return Fail();
        FAttrs.push_back(Attr{name, QByteArrayView(FPos, close - FPos), nameColon});
        FPos = close + 1;
    }
    // Namespace declarations first: they hold for the element's own name and attributes.
    const size_t depth = FOpen.size() + 1;
    for (const Attr &a : FAttrs) {
        if (!IsPrefixDeclaration(a))
            continue;
        const QByteArrayView prefix = a.Name.sliced(6);
        // An empty value would undeclare the prefix, which XML 1.0 namespaces do not allow.
        if (prefix.isEmpty() || prefix.contains(':') || prefix == "xml" || prefix == "xmlns" ||
            a.Raw.isEmpty())
            return Fail();
        FPrefixes.push_back(Prefix{prefix, depth});
    }
    if (!Declared(qualified, colon)) {
        FOpen.push_back(qualified); // so that the prefixes above are dropped with it
        return Fail();
    }
    // Attributes starting with "xml:" count as well, so xml:space next to one other prefixed
    // attribute already ends in Unsupported.
    int prefixed = 0;
    for (const Attr &a : FAttrs) {
        if (Is(a.Name, "xmlns") || IsPrefixDeclaration(a))
            continue;
        if (!Declared(a.Name, a.Colon))
            return Fail();
        prefixed += a.Colon != -1;
    }
    // Two prefixes may name one namespace: such attributes are left to QXmlStreamReader.
    if (prefixed > 1)
        return Fail();
    FOpen.push_back(qualified);
    FSeenRoot = true;
    FName = LocalName(qualified, colon);
    return StartElement;
}

XmlScanner::Token XmlScanner::EndTag()
{
    FPos += 2;
    QByteArrayView qualified;
    qsizetype colon = -1;
    if (!ReadName(&qualified, &colon))
        return Fail();
    while (FPos < FEnd && IsSpace(*FPos))
        ++FPos;
    // The names are compared with their prefixes. The test for an empty FOpen has to come before
    // back().
    if (FPos >= FEnd || *FPos != '>' || FOpen.empty() || !Same(FOpen.back(), qualified))
        return Fail();
    ++FPos;
    FName = LocalName(qualified, colon);
    PopElement();
    return EndElement;
}

// Text interrupted by a comment or CDATA comes as several Characters tokens; white space outside
// the root is passed over without one.
XmlScanner::Token XmlScanner::Next()
{
    if (FFailed)
        return Unsupported;
    if (FPendingEnd) {
        FPendingEnd = false;
        PopElement();
        return EndElement;
    }
    for (;;) {
        // The end counts only once a root was seen and everything is closed, so an empty document
        // fails. Further calls keep returning EndDocument.
        if (FPos >= FEnd)
            return FSeenRoot && FOpen.empty() ? EndDocument : Fail();
        if (*FPos != '<') {
            const char *from = FPos;
            const char *lt = static_cast<const char *>(std::memchr(FPos, '<', size_t(FEnd - FPos)));
            FPos = lt ? lt : FEnd;
            if (FOpen.empty()) {
                for (const char *p = from; p < FPos; ++p)
                    if (!IsSpace(*p))
                        return Fail();
                continue;
            }
            if (!CheckRun(from, FPos, false))
                return Fail();
            FTextFrom = from;
            FTextTo = FPos;
            FCData = false;
            return Characters;
        }
        const qsizetype left = FEnd - FPos;
        if (left >= 2 && FPos[1] == '/')
            return EndTag();
        // Has to come before the "<!" test below, since SkipMisc() would refuse it. CheckRun() is
        // not called, as '&' and '<' stand for themselves in CDATA.
        if (left >= 9 && std::memcmp(FPos, "<![CDATA[", 9) == 0) {
            const QByteArrayView rest(FPos + 9, left - 9);
            const qsizetype close = rest.indexOf("]]>");
            if (FOpen.empty() || close < 0)
                return Fail();
            FTextFrom = rest.data();
            FTextTo = rest.data() + close;
            FCData = true;
            FPos = FTextTo + 3;
            return Characters;
        }
        if (left >= 2 && (FPos[1] == '?' || FPos[1] == '!')) {
            if (!SkipMisc())
                return Fail();
            continue;
        }
        return StartTag();
    }
}

bool XmlScanner::CheckRun(const char *from, const char *to, bool attribute)
{
    for (const char *p = from; p < to; ++p) {
        if (!(kClass[(unsigned char)*p] & kSpecial))
            continue;
        switch (*p) {
        case '<':
            return false;
        case '&': {
            char32_t code = 0;
            const char *after = nullptr;
            if (!Reference(p, to, &code, &after))
                return false;
            // The loop's own ++p completes the step: in "a&lt;b" after is 5, p becomes 4 and the
            // loop goes on at the b.
            p = after - 1;
            break;
        }
        case ']':
            // "]]>" is forbidden in plain text but allowed in an attribute value.
            if (!attribute && to - p >= 3 && p[1] == ']' && p[2] == '>')
                return false;
            break;
        default:
            break;
        }
    }
    return true;
}

void XmlScanner::AppendDecoded(const char *from, const char *to, bool attribute, bool cdata,
                               QByteArray *out)
{
    // Most text needs no change and is copied in one piece. Attribute values skip this test
    // because Attribute() has made its own.
    if (!attribute &&
        !std::any_of(from, to, [cdata](char c) { return c == '\r' || (c == '&' && !cdata); })) {
        out->append(from, to - from);
        return;
    }
    // plain marks the first byte not yet copied; each special character flushes what came before
    // it. The text "a&amp;b" is thus appended as "a", "&" and "b".
    const char *plain = from;
    for (const char *p = from; p < to; ++p) {
        const char c = *p;
        if (c != '&' && c != '\r' && !(attribute && (c == '\n' || c == '\t')))
            continue;
        out->append(plain, p - plain);
        if (c == '&' && !cdata) {
            char32_t code = 0;
            const char *after = nullptr;
            Reference(p, to, &code, &after); // checked by CheckRun
            // The decoded character is not looked at again: "&amp;lt;" yields "&lt;", and "&#10;"
            // in an attribute stays a line feed while a raw one becomes a space.
            AppendUtf8(code, out);
            p = after - 1;
        } else if (c == '&') {
            out->append('&');
        } else if (c == '\r') {
            // CR LF and a lone CR are one line end.
            if (p + 1 < to && p[1] == '\n')
                ++p;
            out->append(attribute ? ' ' : '\n');
        } else {
            out->append(' ');
        }
        plain = p + 1;
    }
    out->append(plain, to - plain);
}

// Leaves *value untouched when the attribute is absent.
bool XmlScanner::Attribute(QByteArrayView name, QByteArrayView *value)
{
    for (const Attr &a : FAttrs) {
        if (!Same(a.Name, name))
            continue;
        const char *from = a.Raw.data(), *to = from + a.Raw.size();
        if (std::none_of(from, to, [](char c) { return c == '&' || (c != ' ' && IsSpace(c)); })) {
            *value = a.Raw;
            return true;
        }
        // resize(0) keeps the buffer's memory for the next value, where clear() would give it up.
        FDecoded.resize(0);
        AppendDecoded(from, to, true, false, &FDecoded);
        *value = FDecoded;
        return true;
    }
    return false;
}

// Does not clear text first, and what was appended before a failure stays in it. An empty element
// returns true and adds nothing.
bool XmlScanner::ReadElementText(QByteArray *text)
{
    for (;;) {
        switch (Next()) {
        case Characters:
            AppendDecoded(FTextFrom, FTextTo, false, FCData, text);
            break;
        case EndElement:
            return true;
        default:
            // A child's start tag is a good token to Next(), so the failure has to be recorded
            // here.
            FFailed = true;
            return false;
        }
    }
}

bool XmlScanner::SkipCurrentElement()
{
    // Starts at 1 for the element already entered. In "<a><b/></a>" it goes to 2 and 1 for b, then
    // to 0 at the end of a.
    int depth = 1;
    for (;;) {
        switch (Next()) {
        case StartElement:
            ++depth;
            break;
        case EndElement:
            if (--depth == 0)
                return true;
            break;
        case Characters:
            break;
        default:
            return false;
        }
    }
}
