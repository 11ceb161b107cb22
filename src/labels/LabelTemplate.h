#pragma once

#include "labels/Fr3Xml.h"

#include <QByteArray>
#include <QList>
#include <QMarginsF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <memory>

// The label template: the subset of a report template file (.fr3 XML) that labels use.
// Positions and sizes of objects are in units of 1/96 inch; page sizes and margins in mm.
// Everything else the file holds stays in the XML tree and is written back unchanged.

constexpr double kUnitsPerMm = 96.0 / 25.4;

inline double MmToUnits(double mm)
{
    return mm * kUnitsPerMm;
}
inline double UnitsToMm(double units)
{
    return units / kUnitsPerMm;
}

// A number as template files write it: '.' as separator, at most five decimals, no trailing zeros.
QString TemplateNumber(double value);

enum class LabelObjectKind
{
    Text,
    BarCode
};
enum class LabelHAlign
{
    Left,
    Center,
    Right,
    Block
};
enum class LabelVAlign
{
    Top,
    Center,
    Bottom
};

// A view of one text (TfrxMemoView) or barcode (TfrxBarCodeView) element; valid as long as the
// template keeps the element.
class LabelObject
{
public:
    LabelObject() = default;
    LabelObject(XmlElement *element, double bandTop);

    bool IsValid() const { return FElement != nullptr; }
    XmlElement *Element() const { return FElement; }
    LabelObjectKind Kind() const;
    bool operator==(const LabelObject &other) const { return FElement == other.FElement; }

    QString Name() const;
    void SetName(const QString &name);
    QString Text() const;
    void SetText(const QString &text);
    bool Visible() const;

    // Relative to the page's printable area (inside the margins), band offset included.
    // A barcode's width follows from its code and zoom, not from the file.
    QRectF Bounds() const;
    // A barcode keeps its computed width; only its position and height change.
    void SetBounds(const QRectF &bounds);
    double BandTop() const { return FBandTop; }

    QString FontName() const;
    void SetFontName(const QString &name);
    double FontPointSize() const;
    void SetFontPointSize(double points);
    bool Bold() const;
    void SetBold(bool bold);
    bool Italic() const;
    LabelHAlign HAlign() const;
    void SetHAlign(LabelHAlign align);
    LabelVAlign VAlign() const;
    void SetVAlign(LabelVAlign align);
    bool WordWrap() const;
    double GapX() const;
    double GapY() const;

    QString BarType() const;
    double Zoom() const;
    bool ShowText() const;
    int Rotation() const; // 0, 90, 180 or 270
    // Modules of the code its text gives; empty when the text does not encode.
    QString Modules(QString *error = nullptr) const;

private:
    double Number(const char *name, double def) const;
    void SetNumber(const char *name, double value);

    XmlElement *FElement = nullptr;
    double FBandTop = 0;
};

struct LabelPage
{
    XmlElement *Element = nullptr;
    QSizeF PaperSizeMm;
    QMarginsF MarginsMm;
};

class LabelTemplate
{
public:
    LabelTemplate();
    ~LabelTemplate();
    LabelTemplate(const LabelTemplate &other);
    LabelTemplate &operator=(const LabelTemplate &other);

    // Replaces the whole content; on failure the template is left empty.
    bool Load(const QByteArray &bytes, QString *error = nullptr);
    bool LoadFile(const QString &fileName, QString *error = nullptr);
    QByteArray Save() const;
    bool SaveFile(const QString &fileName, QString *error = nullptr) const;
    void Clear();
    bool IsEmpty() const;

    // PrintOptions.Printer of the root; "Default" (also when absent) means the system default.
    QString PrinterName() const;

    QList<LabelPage> Pages() const;
    QList<LabelObject> Objects() const;
    QList<LabelObject> PageObjects(const LabelPage &page) const;
    // Case-insensitive; an invalid object when there is none.
    LabelObject FindObject(const QString &name) const;

    // New objects go where the page's existing objects are (the first object's band, or the
    // page itself), with a name not yet used.
    LabelObject AddObject(LabelObjectKind kind, const QRectF &bounds);
    bool RemoveObject(const LabelObject &object);
    QString UniqueName(const QString &base) const;

    XmlElement *Root() const;

private:
    std::unique_ptr<XmlDocument> FDocument;
};
