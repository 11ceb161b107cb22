#pragma once

#include "labels/LabelTemplate.h"

#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

class QPainter;

// Prepared pages: what a template's pages hold at the moment they were prepared, resolved to
// plain drawing items. Printing draws these, so later text changes do not alter a prepared job.

struct PreparedItem
{
    LabelObjectKind Kind = LabelObjectKind::Text;
    QString Name;
    QRectF Bounds; // units of 1/96 inch from the paper's top-left corner
    QString Text;  // text objects: the text; barcodes: the digits encoded

    QString FontName;
    double PointSize = 10;
    bool Bold = false;
    bool Italic = false;
    LabelHAlign HAlign = LabelHAlign::Left;
    LabelVAlign VAlign = LabelVAlign::Top;
    bool WordWrap = true;
    double GapX = 0;
    double GapY = 0;

    QString Modules;        // '1' bar, '0' space
    double ModuleWidth = 1; // units
    int Rotation = 0;
    bool ShowText = false;
};

struct PreparedPage
{
    QSizeF PaperSizeMm;
    QList<PreparedItem> Items;

    // Case-insensitive; nullptr when absent.
    const PreparedItem *Find(const QString &name) const;
};

struct PreparedReport
{
    QString PrinterName; // "Default" for the system default printer
    QString Title;
    QList<PreparedPage> Pages;
};

// One prepared page per template page. Barcodes whose text does not encode are left out and
// reported in *warnings.
PreparedReport PrepareTemplate(const LabelTemplate &labelTemplate, QStringList *warnings = nullptr);

// Draws the page with its top-left corner at the painter's origin; dotsPerUnit is the number of
// device pixels per 1/96 inch (the device's dpi / 96). Bars are whole device pixels wide so that
// every module comes out the same width at the printer's resolution.
void RenderPreparedPage(QPainter &painter, const PreparedPage &page, double dotsPerUnit);

// Verdana and Arial are not shipped with Debian: map them to metric-compatible or closest fonts.
void InstallLabelFontSubstitutes();
