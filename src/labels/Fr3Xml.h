#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <vector>

// A lossless XML tree for report templates: every byte that is not changed through this API is
// written back exactly as read (spacing, quotes, entities, comments, order), so a template made
// elsewhere survives a load and save untouched.

struct XmlAttribute
{
    QString Name;
    QString Value; // decoded
    QString Raw;   // verbatim source, leading whitespace included; empty for a new attribute
    bool Dirty = false;
};

class XmlElement;

// Report templates nest a handful of levels; a file nested deeper than this is refused.
constexpr int kMaxXmlDepth = 256;

// One child: either verbatim text (whitespace, text, comments, CDATA, processing instructions)
// or an element.
struct XmlChild
{
    QString Text;
    std::unique_ptr<XmlElement> Element;
};

class XmlElement
{
public:
    explicit XmlElement(const QString &name = QString()) : Name(name) {}

    QString Name;
    QList<XmlAttribute> Attributes;
    QString TagTail; // verbatim text between the last attribute and '>' or '/>'
    bool SelfClosing = true;
    QString EndTag; // verbatim end tag; empty when self-closing or new
    std::vector<XmlChild> Children;
    XmlElement *Parent = nullptr;

    bool HasAttribute(const QString &name) const;
    QString Attribute(const QString &name, const QString &def = QString()) const;
    // Changes a value in place (keeping the attribute's position) or appends a new attribute.
    void SetAttribute(const QString &name, const QString &value);
    void RemoveAttribute(const QString &name);

    QList<XmlElement *> ChildElements() const;
    // Appends after the last child element, copying the whitespace that precedes it.
    XmlElement *AppendElement(std::unique_ptr<XmlElement> element);
    // Removes the child and the whitespace right before it; false when it is not a child.
    bool RemoveElement(XmlElement *child);

    std::unique_ptr<XmlElement> Clone() const;
    void Serialize(QString &out) const;
};

class XmlDocument
{
public:
    // Reads UTF-8 (with or without BOM) or the encoding the declaration names; refuses bytes
    // the encoding would not write back the same, and elements nested past kMaxXmlDepth.
    bool Parse(const QByteArray &bytes, QString *error = nullptr);
    QByteArray Serialize() const;

    XmlElement *Root() const { return FRoot.get(); }
    void SetRoot(std::unique_ptr<XmlElement> root);

private:
    QString FProlog;
    QString FEpilog;
    std::unique_ptr<XmlElement> FRoot;
    QByteArray FEncoding = "UTF-8";
    bool FBom = false;
};

QString XmlEscapeAttribute(const QString &value);
QString XmlDecodeEntities(const QString &raw);
