/*
 * Parses an XML template into a tree that keeps source text beside decoded values, and writes the
 * tree out again after edits. XmlDocument::Parse decodes the bytes, then one Parser moves a shared
 * cursor P over the prolog, the root element and the epilog, in that order. Elements own their
 * children, while Parent is a plain back pointer. Serialize prefers the stored source pieces and
 * builds new text only where an edit has replaced them or none exist. A failed parse leaves the
 * document without a root.
 */
#include "labels/Fr3Xml.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>

namespace {

bool IsSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

bool IsNameEnd(QChar c)
{
    return IsSpace(c) || c == u'/' || c == u'>' || c == u'=';
}

// Recursive descent over a decoded string. It keeps only a reference to that string, which must
// outlive the parser.
class Parser
{
public:
    explicit Parser(const QString &text) : S(text) {}

    // Reads markup that is kept verbatim (comment, PI, CDATA, DOCTYPE) at P; false when P is
    // at something else.
    bool ReadVerbatimMarkup(QString &out)
    {
        struct Kind
        {
            const char *Open;
            const char *Close;
        };
        // The order matters: "<!" is a prefix of the comment and CDATA openings, so it must come
        // last. Otherwise "<!-- a>b -->" would end at its first ">".
        static const Kind kinds[] = {
            {"<!--", "-->"}, {"<![CDATA[", "]]>"}, {"<?", "?>"}, {"<!", ">"}};
        for (const Kind &k : kinds) {
            const QLatin1StringView open(k.Open);
            if (!QStringView(S).mid(P).startsWith(open))
                continue;
            // The search starts after the opening, so "<?>" does not close itself with its own
            // question mark.
            const qsizetype end = S.indexOf(QLatin1StringView(k.Close), P + open.size());
            if (end < 0)
                return Fail(QStringLiteral("unterminated markup"));
            const qsizetype stop = end + qsizetype(qstrlen(k.Close));
            out += S.mid(P, stop - P);
            P = stop;
            return true;
        }
        // False without an Error means other markup, such as a tag; false with an Error means
        // failure. Callers have to check Error to tell them apart.
        return false;
    }

    // Reads one element from its "<" to the end of its end tag, calling itself for child elements.
    // On failure it returns null and the partly built subtree is freed. The root has depth 1.
    std::unique_ptr<XmlElement> ReadElement(int depth = 1)
    {
        // Reading, copying, writing and freeing all descend the tree: a bound keeps the stack.
        if (depth > kMaxXmlDepth)
            return FailNull("elements nested too deeply");
        if (P >= S.size() || S[P] != u'<')
            return FailNull("element expected");
        ++P;
        auto element = std::make_unique<XmlElement>(ReadName());
        if (element->Name.isEmpty())
            return FailNull("element name expected");
        for (;;) {
            // Whitespace is remembered from here because it belongs either to the next attribute's
            // Raw or, before the closing bracket, to TagTail.
            const qsizetype wsStart = P;
            while (P < S.size() && IsSpace(S[P]))
                ++P;
            if (P >= S.size())
                return FailNull("unterminated tag");
            if (S[P] == u'>' || (S[P] == u'/' && P + 1 < S.size() && S[P + 1] == u'>')) {
                element->TagTail = S.mid(wsStart, P - wsStart);
                element->SelfClosing = S[P] == u'/';
                P += element->SelfClosing ? 2 : 1;
                break;
            }
            // Also refuses a="1"b="2", where the second attribute follows the quote directly.
            if (P == wsStart)
                return FailNull("space expected between attributes");
            XmlAttribute attribute;
            attribute.Name = ReadName();
            if (attribute.Name.isEmpty())
                return FailNull("attribute name expected");
            SkipSpace();
            if (P >= S.size() || S[P] != u'=')
                return FailNull("'=' expected");
            ++P;
            SkipSpace();
            if (P >= S.size() || (S[P] != u'"' && S[P] != u'\''))
                return FailNull("quoted value expected");
            const QChar quote = S[P];
            // The value ends at the same kind of quote that opened it, so the other kind may
            // appear inside.
            const qsizetype valueEnd = S.indexOf(quote, P + 1);
            if (valueEnd < 0)
                return FailNull("unterminated value");
            attribute.Value = XmlDecodeEntities(S.mid(P + 1, valueEnd - P - 1));
            P = valueEnd + 1;
            // For <a  b='1'> this is "  b='1'", with both spaces and the single quotes, which
            // Serialize repeats as long as the value is unchanged.
            attribute.Raw = S.mid(wsStart, P - wsStart);
            element->Attributes.append(attribute);
        }
        if (element->SelfClosing)
            return element;

        // Collects text together with any comments and CDATA around it, so x<!--c-->y becomes one
        // text child. It is flushed before each child element and before the end tag, which keeps
        // the children in source order.
        QString text;
        auto flushText = [&] {
            if (!text.isEmpty()) {
                element->Children.push_back(XmlChild{text, nullptr});
                text.clear();
            }
        };
        for (;;) {
            if (P >= S.size())
                return FailNull("missing end tag");
            if (S[P] != u'<') {
                const qsizetype next = S.indexOf(u'<', P);
                const qsizetype stop = next < 0 ? S.size() : next;
                text += S.mid(P, stop - P);
                P = stop;
                continue;
            }
            if (P + 1 < S.size() && S[P + 1] == u'/') {
                const qsizetype close = S.indexOf(u'>', P);
                if (close < 0)
                    return FailNull("unterminated end tag");
                const QString endTag = S.mid(P, close + 1 - P);
                // Cuts off "</" and ">" before comparing, so "</Page >" matches Page while EndTag
                // keeps the space.
                if (endTag.mid(2).chopped(1).trimmed() != element->Name)
                    return FailNull("mismatched end tag");
                flushText();
                element->EndTag = endTag;
                P = close + 1;
                return element;
            }
            if (ReadVerbatimMarkup(text))
                continue;
            // An unterminated comment or CDATA must stop here, or it would be read as a child
            // element.
            if (!Error.isEmpty())
                return nullptr;
            flushText();
            auto child = ReadElement(depth + 1);
            if (!child)
                return nullptr;
            child->Parent = element.get();
            element->Children.push_back(XmlChild{QString(), std::move(child)});
        }
    }

    // Markup and whitespace outside the root element.
    bool ReadMisc(QString &out)
    {
        while (P < S.size()) {
            if (IsSpace(S[P])) {
                out += S[P++];
                continue;
            }
            if (S[P] != u'<')
                return Fail(QStringLiteral("text outside the root element"));
            // Stops with true at the first tag. In the prolog that is the root element; after the
            // root, Parse sees that P is short of the end and refuses the file.
            if (!ReadVerbatimMarkup(out))
                return Error.isEmpty();
        }
        return true;
    }

    const QString &S;
    qsizetype P = 0;
    QString Error;

private:
    QString ReadName()
    {
        const qsizetype start = P;
        while (P < S.size() && !IsNameEnd(S[P]))
            ++P;
        return S.mid(start, P - start);
    }
    void SkipSpace()
    {
        while (P < S.size() && IsSpace(S[P]))
            ++P;
    }
    bool Fail(const QString &message)
    {
        // Keeps the first message, whose position is where the parse went wrong.
        if (Error.isEmpty())
            Error = QStringLiteral("%1 at character %2").arg(message).arg(P);
        return false;
    }
    std::unique_ptr<XmlElement> FailNull(const char *message)
    {
        Fail(QString::fromLatin1(message));
        return nullptr;
    }
};

// Looks for the encoding in the first 200 bytes, read as Latin-1 because the real encoding is not
// known yet and any byte converts. UTF-8 is assumed when no encoding is declared.
QByteArray DeclaredEncoding(const QByteArray &bytes)
{
    static const QRegularExpression declaration(
        QStringLiteral(R"(^\s*<\?xml[^>]*\bencoding\s*=\s*["']([A-Za-z0-9._-]+)["'])"));
    const auto match = declaration.match(QString::fromLatin1(bytes.left(200)));
    return match.hasMatch() ? match.captured(1).toLatin1() : QByteArray("UTF-8");
}

} // namespace

// Escapes for a value in double quotes, the only kind Serialize writes, so apostrophes stay as
// they are. A quote followed by a line feed becomes "&quot;&#10;", which XmlDecodeEntities turns
// back.
QString XmlEscapeAttribute(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        switch (c.unicode()) {
        case u'&':
            out += QLatin1StringView("&amp;");
            break;
        case u'<':
            out += QLatin1StringView("&lt;");
            break;
        case u'>':
            out += QLatin1StringView("&gt;");
            break;
        case u'"':
            out += QLatin1StringView("&quot;");
            break;
        default:
            // Line breaks as character references, as report templates store multi-line texts.
            if (c.unicode() < 0x20)
                out += QStringLiteral("&#%1;").arg(c.unicode());
            else
                out += c;
        }
    }
    return out;
}

// Makes a single pass from left to right: "A&amp;B&#10;" gives "A&B" and a line feed, while
// "&amp;lt;" gives "&lt;" and is not decoded a second time.
QString XmlDecodeEntities(const QString &raw)
{
    if (!raw.contains(u'&'))
        return raw;
    QString out;
    qsizetype i = 0;
    while (i < raw.size()) {
        const qsizetype amp = raw.indexOf(u'&', i);
        const qsizetype semi = amp < 0 ? -1 : raw.indexOf(u';', amp);
        // No further complete reference can follow, so the rest is copied as it stands.
        if (amp < 0 || semi < 0) {
            out += raw.mid(i);
            break;
        }
        out += raw.mid(i, amp - i);
        const QString name = raw.mid(amp + 1, semi - amp - 1);
        bool ok = false;
        // Hexadecimal is tested before the plain "#" branch, which would take "#x41" too and fail
        // to read it as decimal.
        if (name.startsWith(u"#x") || name.startsWith(u"#X")) {
            const uint code = name.mid(2).toUInt(&ok, 16);
            if (ok)
                out += QString::fromUcs4(reinterpret_cast<const char32_t *>(&code), 1);
        } else if (name.startsWith(u'#')) {
            const uint code = name.mid(1).toUInt(&ok, 10);
            if (ok)
                out += QString::fromUcs4(reinterpret_cast<const char32_t *>(&code), 1);
        } else {
            ok = true;
            if (name == u"amp")
                out += u'&';
            else if (name == u"lt")
                out += u'<';
            else if (name == u"gt")
                out += u'>';
            else if (name == u"quot")
                out += u'"';
            else if (name == u"apos")
                out += u'\'';
            else
                ok = false;
        }
        // An unknown name such as "&nbsp;" stays in the text unchanged instead of being dropped.
        if (!ok)
            out += raw.mid(amp, semi - amp + 1);
        i = semi + 1;
    }
    return out;
}

bool XmlElement::HasAttribute(const QString &name) const
{
    for (const XmlAttribute &a : Attributes)
        if (a.Name == name)
            return true;
    return false;
}

// Returns def only when the attribute is absent; one that is present but empty gives an empty
// string.
QString XmlElement::Attribute(const QString &name, const QString &def) const
{
    for (const XmlAttribute &a : Attributes)
        if (a.Name == name)
            return a.Value;
    return def;
}

void XmlElement::SetAttribute(const QString &name, const QString &value)
{
    for (XmlAttribute &a : Attributes) {
        if (a.Name == name) {
            // Setting the same value again leaves Dirty alone, so the attribute keeps its original
            // spacing, quotes and entities in the output.
            if (a.Value != value) {
                a.Value = value;
                a.Dirty = true;
            }
            return;
        }
    }
    Attributes.append(XmlAttribute{name, value, QString(), true});
}

void XmlElement::RemoveAttribute(const QString &name)
{
    // The whitespace before the attribute goes with it, since it is part of Raw.
    Attributes.removeIf([&](const XmlAttribute &a) { return a.Name == name; });
}

// The pointers are borrowed: each stays valid only until its element is removed or the tree is
// freed.
QList<XmlElement *> XmlElement::ChildElements() const
{
    QList<XmlElement *> list;
    for (const XmlChild &c : Children)
        if (c.Element)
            list.append(c.Element.get());
    return list;
}

// Takes ownership and returns a borrowed pointer to the added element. Without an earlier child
// element the new one goes last, after a plain line break.
XmlElement *XmlElement::AppendElement(std::unique_ptr<XmlElement> element)
{
    element->Parent = this;
    XmlElement *added = element.get();
    QString indent = QStringLiteral("\n");
    qsizetype insertAt = qsizetype(Children.size());
    for (qsizetype i = qsizetype(Children.size()) - 1; i >= 0; --i) {
        if (Children[size_t(i)].Element) {
            insertAt = i + 1;
            // With children "\n  ", A, "\n", the indent is "\n  " and the new element goes right
            // after A, so the final "\n" still stands before the end tag.
            if (i > 0 && !Children[size_t(i - 1)].Element &&
                Children[size_t(i - 1)].Text.trimmed().isEmpty())
                indent = Children[size_t(i - 1)].Text;
            break;
        }
    }
    if (SelfClosing) {
        SelfClosing = false;
        // Turns <a /> into <a>, dropping the space that stood before the slash.
        TagTail = TagTail.trimmed().isEmpty() ? QString() : TagTail;
    }
    Children.insert(Children.begin() + insertAt, XmlChild{QString(), std::move(element)});
    // Inserted at the same position as the element, which pushes the element one place on and puts
    // the indent before it.
    Children.insert(Children.begin() + insertAt, XmlChild{indent, nullptr});
    return added;
}

bool XmlElement::RemoveElement(XmlElement *child)
{
    for (size_t i = 0; i < Children.size(); ++i) {
        if (Children[i].Element.get() != child)
            continue;
        // Destroys the child with its whole subtree, so the pointer passed in is dangling after a
        // successful call.
        Children.erase(Children.begin() + qsizetype(i));
        // The erase did not move the entry at i - 1. Only blank text is removed there; text with
        // content or a comment stays.
        if (i > 0 && !Children[i - 1].Element && Children[i - 1].Text.trimmed().isEmpty())
            Children.erase(Children.begin() + qsizetype(i - 1));
        return true;
    }
    return false;
}

// Copies the whole subtree with its source pieces, so an unchanged clone serializes the same. The
// copy's own Parent stays null until it is appended somewhere.
std::unique_ptr<XmlElement> XmlElement::Clone() const
{
    auto copy = std::make_unique<XmlElement>(Name);
    copy->Attributes = Attributes;
    copy->TagTail = TagTail;
    copy->SelfClosing = SelfClosing;
    copy->EndTag = EndTag;
    for (const XmlChild &c : Children) {
        XmlChild child{c.Text, c.Element ? c.Element->Clone() : nullptr};
        if (child.Element)
            child.Element->Parent = copy.get();
        copy->Children.push_back(std::move(child));
    }
    return copy;
}

void XmlElement::Serialize(QString &out) const
{
    out += u'<';
    out += Name;
    for (const XmlAttribute &a : Attributes) {
        // A changed attribute is rebuilt with one space and double quotes: "  A='1'" set to 2 is
        // written as ' A="2"'.
        if (!a.Dirty && !a.Raw.isEmpty())
            out += a.Raw;
        else
            out += QStringLiteral(" %1=\"%2\"").arg(a.Name, XmlEscapeAttribute(a.Value));
    }
    out += TagTail;
    // SelfClosing alone is not enough: an element that has children needs a start and an end tag
    // whatever the flag says.
    if (SelfClosing && Children.empty()) {
        out += QLatin1StringView("/>");
        return;
    }
    out += u'>';
    for (const XmlChild &c : Children) {
        if (c.Element)
            c.Element->Serialize(out);
        else
            out += c.Text;
    }
    // A stored end tag takes precedence over Name, so code that renames a parsed element must also
    // clear EndTag.
    out += EndTag.isEmpty() ? QStringLiteral("</%1>").arg(Name) : EndTag;
}

// Replaces the current content. Pointers into the old tree become invalid whether the parse
// succeeds or fails.
bool XmlDocument::Parse(const QByteArray &bytes, QString *error)
{
    auto fail = [&](const QString &message) {
        if (error)
            *error = message;
        FRoot.reset();
        return false;
    };
    FBom = bytes.startsWith("\xEF\xBB\xBF");
    const QByteArray body = FBom ? bytes.mid(3) : bytes;
    // A byte order mark outweighs the encoding in the declaration.
    FEncoding = FBom ? QByteArray("UTF-8") : DeclaredEncoding(body);
    // Stateless: a sequence cut off at the end is an error, not silently held back; a second
    // mark is text of the file, not one more to skip.
    const auto flags =
        QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom;
    QStringDecoder decoder(FEncoding.constData(), flags);
    if (!decoder.isValid())
        return fail(QStringLiteral("unsupported encoding %1").arg(QString::fromLatin1(FEncoding)));
    const QString text = decoder(body);
    if (decoder.hasError())
        return fail(QStringLiteral("bytes invalid in %1").arg(QString::fromLatin1(FEncoding)));
    // An unchanged template is written back byte for byte: bytes the encoding does not give back
    // as they were would be changed by the first save.
    QStringEncoder encoder(FEncoding.constData(), flags);
    // Uses the same flags as the decoder and compares without the mark, which was cut off above
    // and is remembered in FBom.
    if (encoder(text) != body)
        return fail(QStringLiteral("bytes not kept by %1").arg(QString::fromLatin1(FEncoding)));

    Parser parser(text);
    FProlog.clear();
    FEpilog.clear();
    if (!parser.ReadMisc(FProlog))
        return fail(parser.Error);
    FRoot = parser.ReadElement();
    if (!FRoot)
        return fail(parser.Error.isEmpty() ? QStringLiteral("no root element") : parser.Error);
    if (!parser.ReadMisc(FEpilog))
        return fail(parser.Error);
    if (parser.P < text.size())
        return fail(QStringLiteral("content after the root element"));
    return true;
}

QByteArray XmlDocument::Serialize() const
{
    QString text = FProlog;
    if (FRoot)
        FRoot->Serialize(text);
    text += FEpilog;
    QStringEncoder encoder(FEncoding.constData(), QStringConverter::Flag::Stateless |
                                                      QStringConverter::Flag::ConvertInitialBom);
    // The encoder is not told to write a mark, so the one noted by Parse is put back by hand.
    QByteArray bytes = encoder(text);
    return FBom ? QByteArray("\xEF\xBB\xBF") + bytes : bytes;
}

// Takes ownership and frees the previous tree. A document without a prolog gets a declaration
// naming UTF-8, the encoding Serialize uses from here on.
void XmlDocument::SetRoot(std::unique_ptr<XmlElement> root)
{
    FRoot = std::move(root);
    if (FProlog.isEmpty())
        FProlog = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n");
    FEncoding = "UTF-8";
}
