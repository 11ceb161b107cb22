#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <cstring>
#include <vector>

// A lean pull reader for the XML of a sheet: UTF-8 only, no DTD. It reads elements,
// attributes, text, CDATA, comments and processing instructions, decodes the predefined entities
// and character references, normalises line ends, and checks what would make the document not
// well-formed (names, nesting, quoting, duplicate attributes, undeclared prefixes, characters
// XML does not allow). Whatever it does not handle, or finds wrong, ends in Unsupported: the
// caller then reads the document with QXmlStreamReader, which tells the precise fault.
class XmlScanner
{
public:
    enum Token
    {
        StartElement,
        EndElement,
        Characters,
        EndDocument,
        Unsupported,
    };

    explicit XmlScanner(QByteArrayView xml);

    Token Next();
    // The local name of the last element started or ended.
    QByteArrayView Name() const { return FName; }
    // An attribute of the element just started, by its qualified name, with references decoded
    // and white space normalised; false when it is absent. The view lasts until the next call.
    bool Attribute(QByteArrayView name, QByteArrayView *value);
    // After StartElement: appends the element's text (UTF-8) up to its end; false (Unsupported
    // follows) when it holds an element.
    bool ReadElementText(QByteArray *text);
    // After StartElement: moves past the element's end.
    bool SkipCurrentElement();

private:
    struct Attr
    {
        QByteArrayView Name;
        QByteArrayView Raw;
        qsizetype Colon; // in Name; -1 none, -2 more than one
    };
    struct Prefix
    {
        QByteArrayView Name;
        size_t Depth;
    };

    Token Fail();
    bool ReadDeclaration();
    bool SkipMisc(); // comment or processing instruction at FPos
    Token StartTag();
    Token EndTag();
    bool ReadName(QByteArrayView *name, qsizetype *colon);
    bool Declared(QByteArrayView qualified, qsizetype colon) const;
    static bool IsPrefixDeclaration(const Attr &a)
    {
        return a.Colon == 5 && std::memcmp(a.Name.data(), "xmlns", 5) == 0;
    }
    void PopElement();
    // Checks a run of text or an attribute value: references well-formed, no '<'.
    static bool CheckRun(const char *from, const char *to, bool attribute);
    static void AppendDecoded(const char *from, const char *to, bool attribute, bool cdata,
                              QByteArray *out);

    const char *FPos;
    const char *FEnd;
    QByteArrayView FName;
    // The current text token: raw bytes, and whether they come from CDATA (no references).
    const char *FTextFrom = nullptr;
    const char *FTextTo = nullptr;
    bool FCData = false;
    bool FPendingEnd = false;
    bool FSeenRoot = false;
    bool FFailed = false;
    std::vector<QByteArrayView> FOpen; // qualified names of the open elements
    std::vector<Attr> FAttrs;
    std::vector<Prefix> FPrefixes;
    QByteArray FDecoded; // an attribute value that needed decoding
};

inline bool Same(QByteArrayView a, QByteArrayView b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), size_t(a.size())) == 0;
}

// Comparing a name with a literal: most names are one or two letters.
template <qsizetype N> inline bool Is(QByteArrayView name, const char (&literal)[N])
{
    return name.size() == N - 1 && std::memcmp(name.data(), literal, N - 1) == 0;
}
