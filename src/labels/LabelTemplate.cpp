/*
 * Reads and edits a label template as a live XML tree. LabelTemplate owns the document, while
 * LabelPage and LabelObject hold raw pointers into it: getters parse attributes when called, and
 * setters write straight to the tree that Save serializes. Load, Clear and assignment put another
 * document in place, after which pages and objects obtained earlier must not be used. Objects are
 * found by walking from the root through pages and nested bands, and the summed Top of those bands
 * travels with each object, so that Bounds can add it and SetBounds subtract it.
 */
#include "labels/LabelTemplate.h"

#include "labels/Code128.h"
#include "workflow/SafeSave.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

const QString kMemoClass = QStringLiteral("TfrxMemoView");
const QString kBarCodeClass = QStringLiteral("TfrxBarCodeView");
const QString kPageClass = QStringLiteral("TfrxReportPage");

// Font.Style bits of the template format.
constexpr int kStyleBold = 1;
constexpr int kStyleItalic = 2;

// These two classes become a LabelObject; CollectObjects descends into other Tfrx elements instead
// of listing them.
bool IsObjectClass(const QString &name)
{
    return name == kMemoClass || name == kBarCodeClass;
}

double ToNumber(const QString &text, double def)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok ? value : def;
}

// A file's number as an int: out-of-range values clamp, NaN gives def.
int ToInt(double value, int def)
{
    // std::clamp lets NaN through, and casting NaN to int is undefined, so it is caught first.
    if (std::isnan(value))
        return def;
    // Clamping comes before the cast because an out-of-range cast is undefined: 3e10 becomes
    // 2147483647. The cast then drops the fraction, so 90.7 gives 90.
    return int(std::clamp(value, double(std::numeric_limits<int>::min()),
                          double(std::numeric_limits<int>::max())));
}

// Text that is neither word, such as "" or "1", gives def, so the caller decides what a missing
// setting means.
bool ToBool(const QString &text, bool def)
{
    if (text.compare(u"True", Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(u"False", Qt::CaseInsensitive) == 0)
        return false;
    return def;
}

// Objects directly on the page or inside bands; a band's Top moves what it holds.
void CollectObjects(XmlElement *container, double offset, QList<LabelObject> &out)
{
    // Offsets add up through the nesting: a band with Top 20 inside one with Top 100 gives its
    // objects an offset of 120. The list keeps document order, and a text or barcode element is
    // not searched for further objects.
    for (XmlElement *child : container->ChildElements()) {
        if (IsObjectClass(child->Name))
            out.append(LabelObject(child, offset));
        else if (child->Name.startsWith(u"Tfrx"))
            CollectObjects(child, offset + ToNumber(child->Attribute(QStringLiteral("Top")), 0),
                           out);
    }
}

} // namespace

QString TemplateNumber(double value)
{
    QString text = QString::number(value, 'f', 5);
    // The loop stops once the point is gone, so zeros of the whole part survive: "12.50000"
    // becomes "12.5" and "100.00000" becomes "100", not "1".
    while (text.contains(u'.') && (text.endsWith(u'0') || text.endsWith(u'.')))
        text.chop(1);
    // A tiny negative such as -0.000001 rounds to "-0.00000" and is cut to "-0"; it is written as
    // plain zero.
    return text == u"-0" ? QStringLiteral("0") : text;
}

// ---- LabelObject -------------------------------------------------------------------------------

LabelObject::LabelObject(XmlElement *element, double bandTop) : FElement(element), FBandTop(bandTop)
{
}

// Whatever is not a barcode counts as text. The element is dereferenced unchecked here and in the
// other accessors, so test IsValid() first.
LabelObjectKind LabelObject::Kind() const
{
    return FElement->Name == kBarCodeClass ? LabelObjectKind::BarCode : LabelObjectKind::Text;
}

double LabelObject::Number(const char *name, double def) const
{
    return ToNumber(FElement->Attribute(QString::fromLatin1(name)), def);
}

// The value is rounded to five decimals on the way in, so reading it back can differ slightly from
// what was passed.
void LabelObject::SetNumber(const char *name, double value)
{
    FElement->SetAttribute(QString::fromLatin1(name), TemplateNumber(value));
}

QString LabelObject::Name() const
{
    return FElement->Attribute(QStringLiteral("Name"));
}

void LabelObject::SetName(const QString &name)
{
    FElement->SetAttribute(QStringLiteral("Name"), name);
}

QString LabelObject::Text() const
{
    return FElement->Attribute(QStringLiteral("Text"));
}

void LabelObject::SetText(const QString &text)
{
    FElement->SetAttribute(QStringLiteral("Text"), text);
}

bool LabelObject::Visible() const
{
    return ToBool(FElement->Attribute(QStringLiteral("Visible")), true);
}

QRectF LabelObject::Bounds() const
{
    const double left = Number("Left", 0);
    const double top = Number("Top", 0) + FBandTop;
    const double height = Number("Height", 0);
    if (Kind() == LabelObjectKind::Text)
        return QRectF(left, top, Number("Width", 0), height);
    const QString modules = Modules();
    // Text that does not encode has no modules; the stored Width then stands in, so the object
    // still has a box.
    const double length = modules.isEmpty() ? Number("Width", 0) : modules.size() * Zoom();
    const bool sideways = Rotation() == 90 || Rotation() == 270;
    // Height is the height of the bars. Turned by 90 or 270 degrees, the bars lie across the page,
    // so Height becomes the horizontal extent and the code length the vertical one.
    return sideways ? QRectF(left, top, height, length) : QRectF(left, top, length, height);
}

void LabelObject::SetBounds(const QRectF &bounds)
{
    SetNumber("Left", bounds.left());
    // The file stores Top relative to the band: with a band offset of 40, a rectangle starting at
    // 50 is stored as 10.
    SetNumber("Top", bounds.top() - FBandTop);
    if (Kind() == LabelObjectKind::Text) {
        SetNumber("Width", bounds.width());
        SetNumber("Height", bounds.height());
    } else {
        // Mirrors the swap in Bounds: on a sideways barcode the rectangle's width is the bar
        // height. The other side is derived from the code and is not stored.
        const bool sideways = Rotation() == 90 || Rotation() == 270;
        SetNumber("Height", sideways ? bounds.width() : bounds.height());
    }
}

QString LabelObject::FontName() const
{
    return FElement->Attribute(QStringLiteral("Font.Name"), QStringLiteral("Arial"));
}

void LabelObject::SetFontName(const QString &name)
{
    FElement->SetAttribute(QStringLiteral("Font.Name"), name);
}

double LabelObject::FontPointSize() const
{
    if (FElement->HasAttribute(QStringLiteral("Font.Size")))
        return Number("Font.Size", 10);
    // Font.Height is the character height in pixels at 96 dpi (negative) or the cell height.
    const double height = Number("Font.Height", -13);
    // The sign is dropped and pixels become points: the default -13 gives 9.75.
    return std::abs(height) * 72.0 / 96.0;
}

void LabelObject::SetFontPointSize(double points)
{
    // Writes to the attribute that FontPointSize reads, since Font.Size takes precedence there.
    // Font.Height holds whole pixels, so 10 points become -13 and read back as 9.75.
    if (FElement->HasAttribute(QStringLiteral("Font.Size")))
        SetNumber("Font.Size", points);
    else
        FElement->SetAttribute(QStringLiteral("Font.Height"),
                               QString::number(-qRound(points * 96.0 / 72.0)));
}

bool LabelObject::Bold() const
{
    return ToInt(Number("Font.Style", 0), 0) & kStyleBold;
}

void LabelObject::SetBold(bool bold)
{
    // Only the bold bit changes; the others are carried over. Clearing bold in style 3 leaves 2,
    // which is still italic.
    int style = ToInt(Number("Font.Style", 0), 0);
    style = bold ? style | kStyleBold : style & ~kStyleBold;
    FElement->SetAttribute(QStringLiteral("Font.Style"), QString::number(style));
}

bool LabelObject::Italic() const
{
    return ToInt(Number("Font.Style", 0), 0) & kStyleItalic;
}

LabelHAlign LabelObject::HAlign() const
{
    // The comparison is exact, including case; a missing or unknown value falls through to Left.
    const QString value = FElement->Attribute(QStringLiteral("HAlign"));
    if (value == u"haCenter")
        return LabelHAlign::Center;
    if (value == u"haRight")
        return LabelHAlign::Right;
    if (value == u"haBlock")
        return LabelHAlign::Block;
    return LabelHAlign::Left;
}

void LabelObject::SetHAlign(LabelHAlign align)
{
    // Indexed by the enum value, so the order must match LabelHAlign.
    static const char *const names[] = {"haLeft", "haCenter", "haRight", "haBlock"};
    FElement->SetAttribute(QStringLiteral("HAlign"), QString::fromLatin1(names[int(align)]));
}

LabelVAlign LabelObject::VAlign() const
{
    const QString value = FElement->Attribute(QStringLiteral("VAlign"));
    if (value == u"vaCenter")
        return LabelVAlign::Center;
    if (value == u"vaBottom")
        return LabelVAlign::Bottom;
    return LabelVAlign::Top;
}

void LabelObject::SetVAlign(LabelVAlign align)
{
    // Indexed by the enum value, so the order must match LabelVAlign.
    static const char *const names[] = {"vaTop", "vaCenter", "vaBottom"};
    FElement->SetAttribute(QStringLiteral("VAlign"), QString::fromLatin1(names[int(align)]));
}

bool LabelObject::WordWrap() const
{
    return ToBool(FElement->Attribute(QStringLiteral("WordWrap")), true);
}

double LabelObject::GapX() const
{
    return Number("GapX", 2);
}

double LabelObject::GapY() const
{
    return Number("GapY", 1);
}

// A barcode without this attribute reads as bcCode39, which Modules refuses to encode.
QString LabelObject::BarType() const
{
    return FElement->Attribute(QStringLiteral("BarType"), QStringLiteral("bcCode39"));
}

double LabelObject::Zoom() const
{
    const double zoom = Number("Zoom", 1);
    // Zero, negative and NaN values all fail this test and give 1, which keeps the computed length
    // in Bounds positive.
    return zoom > 0 ? zoom : 1;
}

bool LabelObject::ShowText() const
{
    return ToBool(FElement->Attribute(QStringLiteral("ShowText")), true);
}

int LabelObject::Rotation() const
{
    // Angles are not normalized: 45, -90 and 450 all count as 0.
    const int rotation = ToInt(Number("Rotation", 0), 0);
    return rotation == 90 || rotation == 180 || rotation == 270 ? rotation : 0;
}

QString LabelObject::Modules(QString *error) const
{
    // Only this type is encoded. For others the result is empty, and Bounds falls back to the
    // stored Width.
    if (BarType() != u"bcCode128C") {
        if (error)
            *error = QStringLiteral("bar type %1 is not supported").arg(BarType());
        return QString();
    }
    return Code128CModules(Text(), error);
}

// ---- LabelTemplate -----------------------------------------------------------------------------

LabelTemplate::LabelTemplate() : FDocument(std::make_unique<XmlDocument>()) {}

LabelTemplate::~LabelTemplate() = default;

LabelTemplate::LabelTemplate(const LabelTemplate &other) : LabelTemplate()
{
    *this = other;
}

// Copies by serializing and parsing again, so the two templates share no elements and edits to one
// do not reach the other. It costs a full parse.
LabelTemplate &LabelTemplate::operator=(const LabelTemplate &other)
{
    if (this != &other) {
        // An empty template has no root element that Load could accept, so it is copied by
        // clearing.
        if (other.IsEmpty())
            Clear();
        else
            Load(other.Save());
    }
    return *this;
}

bool LabelTemplate::Load(const QByteArray &bytes, QString *error)
{
    // Parsing goes into a separate document, which replaces the current one only after the root
    // check has passed.
    auto document = std::make_unique<XmlDocument>();
    QString message;
    if (!document->Parse(bytes, &message)) {
        Clear();
        if (error)
            *error = message;
        return false;
    }
    if (document->Root()->Name != u"TfrxReport") {
        Clear();
        if (error)
            *error =
                QStringLiteral("root element is %1, not TfrxReport").arg(document->Root()->Name);
        return false;
    }
    FDocument = std::move(document);
    return true;
}

// A file that cannot be opened also clears the template, so content from an earlier load does not
// linger.
bool LabelTemplate::LoadFile(const QString &fileName, QString *error)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        Clear();
        if (error)
            *error = file.errorString();
        return false;
    }
    return Load(file.readAll(), error);
}

QByteArray LabelTemplate::Save() const
{
    return FDocument->Serialize();
}

bool LabelTemplate::SaveFile(const QString &fileName, QString *error) const
{
    return SafeSave::WriteFile(fileName, Save(), error);
}

// A new document has no root, which is what IsEmpty tests. The old tree is destroyed together with
// every element that pages and objects point to.
void LabelTemplate::Clear()
{
    FDocument = std::make_unique<XmlDocument>();
}

bool LabelTemplate::IsEmpty() const
{
    return FDocument->Root() == nullptr;
}

XmlElement *LabelTemplate::Root() const
{
    return FDocument->Root();
}

QString LabelTemplate::PrinterName() const
{
    const QString name =
        Root() ? Root()->Attribute(QStringLiteral("PrintOptions.Printer")) : QString();
    return name.isEmpty() ? QStringLiteral("Default") : name;
}

QList<LabelPage> LabelTemplate::Pages() const
{
    QList<LabelPage> pages;
    if (!Root())
        return pages;
    // Only direct children of the root count as pages; other children are passed over.
    for (XmlElement *child : Root()->ChildElements()) {
        if (child->Name != kPageClass)
            continue;
        auto mm = [&](const char *name, double def) {
            return ToNumber(child->Attribute(QString::fromLatin1(name)), def);
        };
        // Missing attributes give an A4 sheet, 210 by 297 mm, with margins of 10 mm.
        pages.append(LabelPage{child, QSizeF(mm("PaperWidth", 210), mm("PaperHeight", 297)),
                               QMarginsF(mm("LeftMargin", 10), mm("TopMargin", 10),
                                         mm("RightMargin", 10), mm("BottomMargin", 10))});
    }
    return pages;
}

QList<LabelObject> LabelTemplate::PageObjects(const LabelPage &page) const
{
    QList<LabelObject> objects;
    CollectObjects(page.Element, 0, objects);
    return objects;
}

QList<LabelObject> LabelTemplate::Objects() const
{
    QList<LabelObject> objects;
    for (const LabelPage &page : Pages())
        objects += PageObjects(page);
    return objects;
}

LabelObject LabelTemplate::FindObject(const QString &name) const
{
    // The first match in document order wins when names are repeated. The object list is rebuilt
    // on each call, so avoid this in tight loops over large templates.
    for (const LabelObject &object : Objects())
        if (object.Name().compare(name, Qt::CaseInsensitive) == 0)
            return object;
    return LabelObject();
}

// Counts from 1 and takes the first free number, so gaps are reused: with Memo1 and Memo3 present,
// "Memo" gives Memo2. All pages are searched, ignoring case.
QString LabelTemplate::UniqueName(const QString &base) const
{
    for (int n = 1;; ++n) {
        const QString name = base + QString::number(n);
        if (!FindObject(name).IsValid())
            return name;
    }
}

LabelObject LabelTemplate::AddObject(LabelObjectKind kind, const QRectF &bounds)
{
    // New objects go to the first page; without any page the returned object is invalid.
    const QList<LabelPage> pages = Pages();
    if (pages.isEmpty())
        return LabelObject();
    const QList<LabelObject> existing = PageObjects(pages.first());
    XmlElement *container =
        existing.isEmpty() ? pages.first().Element : existing.first().Element()->Parent;
    // Must be the offset of the same object whose parent was chosen above, otherwise SetBounds
    // would store a wrong Top.
    const double bandTop = existing.isEmpty() ? 0 : existing.first().BandTop();

    const bool text = kind == LabelObjectKind::Text;
    auto element = std::make_unique<XmlElement>(text ? kMemoClass : kBarCodeClass);
    element->SetAttribute(QStringLiteral("Name"),
                          UniqueName(text ? QStringLiteral("Memo") : QStringLiteral("BarCode")));
    if (text) {
        // With these values a new text reads as 6 points (8 pixels) and bold.
        for (const auto &[name, value] : {std::pair{"Font.Height", "-8"},
                                          {"Font.Name", "Arial"},
                                          {"Font.Style", "1"},
                                          {"HAlign", "haLeft"},
                                          {"VAlign", "vaCenter"},
                                          {"ParentFont", "False"},
                                          {"Text", "Text"}})
            element->SetAttribute(QString::fromLatin1(name), QString::fromLatin1(value));
    } else {
        // Uses the type that Modules can encode and an even number of digits, as Code 128 set C
        // encodes pairs, so the new barcode has a computed length at once.
        for (const auto &[name, value] : {std::pair{"BarType", "bcCode128C"},
                                          {"Rotation", "0"},
                                          {"ShowText", "False"},
                                          {"Text", "12345678"},
                                          {"WideBarRatio", "2"},
                                          {"Zoom", "1"}})
            element->SetAttribute(QString::fromLatin1(name), QString::fromLatin1(value));
    }
    LabelObject object(container->AppendElement(std::move(element)), bandTop);
    // Comes after the attributes because SetBounds reads Rotation for barcodes. For those the
    // requested length is ignored.
    object.SetBounds(bounds);
    return object;
}

bool LabelTemplate::RemoveObject(const LabelObject &object)
{
    // The root has no parent and cannot be removed. After a successful removal, the object and its
    // copies must not be used again.
    if (!object.IsValid() || !object.Element()->Parent)
        return false;
    return object.Element()->Parent->RemoveElement(object.Element());
}
