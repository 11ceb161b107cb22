/*
 * Puts the first page of a report's template on screen for editing by mouse and property panel,
 * and saves the result. Canvas and dialog share one LabelReport by reference, and a LabelObject
 * acts as a handle: setting a property on the canvas's selection changes the template. The canvas
 * signals a new selection or a drag, ShowProperties copies the object into the panel, and
 * ApplyProperties carries panel edits back and repaints. FShowing keeps these two directions from
 * feeding each other. Closing compares the template with FSaved, its serialized form at opening or
 * at the last save.
 */
#include "labels/LabelDesigner.h"

#include "labels/PrintLabels.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Left free on each side of the paper, so a page of 100 by 30 mm at 10 pixels per mm gives a
// canvas of 1040 by 340.
constexpr double kCanvasMargin = 20; // pixels around the page
constexpr double kHandlePixels = 4;

// The canvas edits this page alone. A template without pages gives a default LabelPage, which
// painting and mouse presses recognise by its empty Element.
LabelPage FirstPage(const LabelReport &report)
{
    const QList<LabelPage> pages = report.Template().Pages();
    return pages.isEmpty() ? LabelPage{} : pages.first();
}

// Object bounds count from the corner inside the margins, not from the paper's edge, so this
// offset is added to draw an object and subtracted from a mouse point. With a 5 mm left margin an
// object at x = 0 appears at 20 + 5 * 10 = 70 pixels.
QPointF PageOrigin(const LabelPage &page)
{
    return QPointF(MmToUnits(page.MarginsMm.left()), MmToUnits(page.MarginsMm.top()));
}

// Barcodes take their width from the code: only their height can be dragged.
DragHandle BarcodeHandle(DragHandle h)
{
    // A corner keeps its vertical half, so TopLeft becomes Top. A side edge has nothing left to
    // resize and moves the whole object instead.
    switch (h) {
    case DragHandle::TopLeft:
    case DragHandle::TopRight:
        return DragHandle::Top;
    case DragHandle::BottomLeft:
    case DragHandle::BottomRight:
        return DragHandle::Bottom;
    case DragHandle::Left:
    case DragHandle::Right:
        return DragHandle::Move;
    default:
        return h;
    }
}

} // namespace

// ---- canvas ------------------------------------------------------------------------------------

LabelDesignCanvas::LabelDesignCanvas(LabelReport &report, QWidget *parent)
    : QWidget(parent), FReport(report)
{
    setObjectName(QStringLiteral("canvas"));
    setMouseTracking(false);
    setFocusPolicy(Qt::ClickFocus);
}

// Painting and mouse handling must both use this mapping, or clicks would miss the drawn objects.
// One mm is about 3.78 units, so one unit is about 2.65 pixels.
CanvasMapping LabelDesignCanvas::Mapping() const
{
    return CanvasMapping{kPixelsPerMm / kUnitsPerMm, QPointF(kCanvasMargin, kCanvasMargin)};
}

QSize LabelDesignCanvas::sizeHint() const
{
    const QSizeF paper = FirstPage(FReport).PaperSizeMm * kPixelsPerMm;
    return QSize(int(paper.width() + 2 * kCanvasMargin), int(paper.height() + 2 * kCanvasMargin));
}

// An invalid object clears the selection. The signal goes out even for the object already
// selected, so the panel is refilled on each call.
void LabelDesignCanvas::Select(const LabelObject &object)
{
    FSelected = object;
    update();
    emit SelectionChanged();
}

void LabelDesignCanvas::SetPreview(bool preview)
{
    FPreview = preview;
    update();
}

void LabelDesignCanvas::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    const LabelPage page = FirstPage(FReport);
    if (!page.Element)
        return;
    const CanvasMapping map = Mapping();
    const QRectF paper =
        map.ToCanvas(QRectF(QPointF(), QSizeF(MmToUnits(page.PaperSizeMm.width()),
                                              MmToUnits(page.PaperSizeMm.height()))));
    painter.fillRect(paper, Qt::white);
    painter.setPen(Qt::gray);
    painter.drawRect(paper);

    LabelTemplate shown = FReport.Template();
    if (FPreview) {
        // The first sample goes to BarCode1 and BarCodeMsg1, the second to BarCode2 and
        // BarCodeMsg2, and so on. With three values listed, a kLabelsPerRow below 3 does not
        // compile.
        static const quint32 sampleIds[kLabelsPerRow] = {12345678, 5, 0};
        for (int n = 1; n <= kLabelsPerRow; ++n) {
            const QString digits = LabelDigits(sampleIds[n - 1]);
            for (const QString &base : {QStringLiteral("BarCode"), QStringLiteral("BarCodeMsg")}) {
                LabelObject object = shown.FindObject(base + QString::number(n));
                if (object.IsValid())
                    object.SetText(digits);
            }
        }
    }
    // The objects go through the same preparation as a print job. It runs on each repaint, so an
    // edit needs no more than update() to show.
    const PreparedReport prepared = PrepareTemplate(shown);
    painter.save();
    // Prepared bounds already include the margins, so only the paper's corner is shifted here;
    // adding PageOrigin as well would count the margins twice.
    painter.translate(map.Origin);
    if (!prepared.Pages.isEmpty())
        RenderPreparedPage(painter, prepared.Pages.first(), map.PixelsPerUnit);
    painter.restore();

    if (FPreview)
        return;
    // Outlines come from the template's objects, not from the prepared items, so hidden objects
    // and empty barcodes, which preparation leaves out, can still be seen and picked.
    const QPointF origin = PageOrigin(page);
    for (const LabelObject &object : FReport.Template().PageObjects(page)) {
        const QRectF r = map.ToCanvas(object.Bounds().translated(origin));
        const bool selected = object == FSelected;
        painter.setPen(QPen(selected ? Qt::blue : Qt::lightGray, 1, Qt::DashLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(r);
        if (selected) {
            for (const QPointF &corner :
                 {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight()})
                painter.fillRect(QRectF(corner - QPointF(kHandlePixels / 2, kHandlePixels / 2),
                                        QSizeF(kHandlePixels, kHandlePixels)),
                                 Qt::blue);
        }
    }
}

void LabelDesignCanvas::mousePressEvent(QMouseEvent *event)
{
    const LabelPage page = FirstPage(FReport);
    if (!page.Element || event->button() != Qt::LeftButton || FPreview)
        return;
    const QList<LabelObject> objects = FReport.Template().PageObjects(page);
    // Filled in step with objects, so hit.Index and selected fit both lists.
    QList<QRectF> rects;
    QList<bool> resizable;
    int selected = -1;
    for (const LabelObject &object : objects) {
        if (object == FSelected)
            selected = int(rects.size());
        rects.append(object.Bounds());
        resizable.append(true);
    }
    const CanvasMapping map = Mapping();
    const QPointF point = map.ToUnits(event->position()) - PageOrigin(page);
    // Four pixels are about 1.51 units; dividing by the scale keeps the reach of a handle on
    // screen the same at another scale.
    const DesignHit hit =
        HitTest(rects, resizable, point, kHandlePixels / map.PixelsPerUnit, selected);
    if (hit.Index < 0) {
        FDragHandle = DragHandle::None;
        Select(LabelObject());
        return;
    }
    const LabelObject object = objects[hit.Index];
    // HitTest is told that every object can be resized; the limits of barcodes are applied to its
    // answer here.
    FDragHandle =
        object.Kind() == LabelObjectKind::BarCode ? BarcodeHandle(hit.Handle) : hit.Handle;
    FDragStart = point;
    FStartBounds = object.Bounds();
    if (!(object == FSelected))
        Select(object);
}

void LabelDesignCanvas::mouseMoveEvent(QMouseEvent *event)
{
    if (FDragHandle == DragHandle::None || !FSelected.IsValid())
        return;
    const QPointF point = Mapping().ToUnits(event->position()) - PageOrigin(FirstPage(FReport));
    // Measured from the bounds and point at the press, not from the previous move, so rounding
    // does not build up over a long drag.
    FSelected.SetBounds(ApplyDrag(FStartBounds, FDragHandle, point - FDragStart, MmToUnits(0.5)));
    update();
    emit ObjectChanged();
}

void LabelDesignCanvas::mouseReleaseEvent(QMouseEvent *event)
{
    // The release position counts as a last move. It has to be applied before the handle is reset,
    // since mouseMoveEvent returns at once on None.
    mouseMoveEvent(event);
    FDragHandle = DragHandle::None;
}

// ---- dialog ------------------------------------------------------------------------------------

LabelDesignerDialog::LabelDesignerDialog(LabelReport &report, QWidget *parent)
    : QDialog(parent), FReport(report)
{
    setObjectName(QStringLiteral("LabelDesignerDialog"));
    setWindowTitle(tr("报表设计"));
    setModal(true);

    FCanvas = new LabelDesignCanvas(report, this);
    auto *scroll = new QScrollArea(this);
    // No tab stop of its own: a dialog opens in its first control, not in the page's frame.
    scroll->setFocusPolicy(Qt::NoFocus);
    // The scroll area takes the canvas over as its child and, not being set resizable, leaves its
    // size alone, so the canvas must be sized explicitly.
    scroll->setWidget(FCanvas);
    FCanvas->resize(FCanvas->sizeHint());

    auto mmBox = [this](const char *name) {
        auto *box = new QDoubleSpinBox(this);
        box->setObjectName(QString::fromLatin1(name));
        // ApplyProperties compares in hundredths of a millimetre to match these two decimals;
        // change both together.
        box->setDecimals(2);
        box->setRange(-1000, 1000);
        box->setSingleStep(0.1);
        box->setSuffix(QStringLiteral(" mm"));
        return box;
    };
    edtName = new QLineEdit(this);
    edtName->setObjectName(QStringLiteral("edtName"));
    spnLeft = mmBox("spnLeft");
    spnTop = mmBox("spnTop");
    spnWidth = mmBox("spnWidth");
    spnHeight = mmBox("spnHeight");
    edtText = new QLineEdit(this);
    edtText->setObjectName(QStringLiteral("edtText"));
    cbbFont = new QComboBox(this);
    cbbFont->setObjectName(QStringLiteral("cbbFont"));
    cbbFont->setEditable(true);
    cbbFont->addItems({QStringLiteral("Arial"), QStringLiteral("Verdana")});
    spnFontSize = new QDoubleSpinBox(this);
    spnFontSize->setObjectName(QStringLiteral("spnFontSize"));
    spnFontSize->setRange(1, 200);
    spnFontSize->setDecimals(2);
    spnFontSize->setSuffix(QStringLiteral(" pt"));
    chkBold = new QCheckBox(tr("粗体"), this);
    chkBold->setObjectName(QStringLiteral("chkBold"));
    cbbHAlign = new QComboBox(this);
    cbbHAlign->setObjectName(QStringLiteral("cbbHAlign"));
    // The position in the list is the numeric value of LabelHAlign, and below of LabelVAlign.
    // ShowProperties and ApplyProperties cast between the two, so the order of the entries must
    // match the enums.
    cbbHAlign->addItems({tr("左"), tr("居中"), tr("右"), tr("两端")});
    cbbVAlign = new QComboBox(this);
    cbbVAlign->setObjectName(QStringLiteral("cbbVAlign"));
    cbbVAlign->addItems({tr("上"), tr("居中"), tr("下")});

    auto *form = new QFormLayout;
    form->addRow(tr("名称"), edtName);
    form->addRow(tr("左"), spnLeft);
    form->addRow(tr("上"), spnTop);
    form->addRow(tr("宽"), spnWidth);
    form->addRow(tr("高"), spnHeight);
    form->addRow(tr("文本"), edtText);
    form->addRow(tr("字体"), cbbFont);
    form->addRow(tr("字号"), spnFontSize);
    form->addRow(QString(), chkBold);
    form->addRow(tr("水平对齐"), cbbHAlign);
    form->addRow(tr("垂直对齐"), cbbVAlign);

    auto button = [this](const char *name, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        // In a QDialog push buttons are auto-default unless told otherwise, and Enter in an edit
        // field would press one of them.
        b->setAutoDefault(false);
        return b;
    };
    QPushButton *btnAddText = button("btnAddText", tr("添加文本"));
    QPushButton *btnAddBarCode = button("btnAddBarCode", tr("添加条码"));
    QPushButton *btnDelete = button("btnDelete", tr("删除"));
    QPushButton *btnSave = button("btnSave", tr("保存"));
    QPushButton *btnClose = button("btnClose", tr("关闭"));
    chkPreview = new QCheckBox(tr("预览"), this);
    chkPreview->setObjectName(QStringLiteral("chkPreview"));
    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));

    auto *buttons = new QHBoxLayout;
    for (QWidget *w :
         std::initializer_list<QWidget *>{btnAddText, btnAddBarCode, btnDelete, chkPreview})
        buttons->addWidget(w);
    buttons->addStretch();
    buttons->addWidget(lblStatus);
    buttons->addWidget(btnSave);
    buttons->addWidget(btnClose);

    auto *top = new QHBoxLayout;
    top->addWidget(scroll, 1);
    top->addLayout(form);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(buttons);
    resize(1200, 420);

    connect(FCanvas, &LabelDesignCanvas::SelectionChanged, this,
            &LabelDesignerDialog::ShowProperties);
    connect(FCanvas, &LabelDesignCanvas::ObjectChanged, this, &LabelDesignerDialog::ShowProperties);
    // textEdited fires for user edits alone, but the value, text, toggle and index signals
    // connected below also fire when the program sets a value. The FShowing check in
    // ApplyProperties is there for those.
    for (QLineEdit *e : {edtName, edtText})
        connect(e, &QLineEdit::textEdited, this, &LabelDesignerDialog::ApplyProperties);
    for (QDoubleSpinBox *b : {spnLeft, spnTop, spnWidth, spnHeight, spnFontSize})
        connect(b, &QDoubleSpinBox::valueChanged, this, &LabelDesignerDialog::ApplyProperties);
    connect(cbbFont, &QComboBox::currentTextChanged, this, &LabelDesignerDialog::ApplyProperties);
    connect(chkBold, &QCheckBox::toggled, this, &LabelDesignerDialog::ApplyProperties);
    for (QComboBox *c : {cbbHAlign, cbbVAlign})
        connect(c, &QComboBox::currentIndexChanged, this, &LabelDesignerDialog::ApplyProperties);
    connect(btnAddText, &QPushButton::clicked, this, [this] { AddObject(LabelObjectKind::Text); });
    connect(btnAddBarCode, &QPushButton::clicked, this,
            [this] { AddObject(LabelObjectKind::BarCode); });
    connect(btnDelete, &QPushButton::clicked, this, &LabelDesignerDialog::RemoveSelected);
    connect(chkPreview, &QCheckBox::toggled, FCanvas, &LabelDesignCanvas::SetPreview);
    connect(btnSave, &QPushButton::clicked, this, &LabelDesignerDialog::Save);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    ShowProperties();
    // The reference is the template's own serialized form and not the bytes of the file, so
    // Modified compares like with like.
    FSaved = FReport.Template().Save();
    FAskSave = [this] {
        const auto answer = QMessageBox::question(
            this, windowTitle(), QCoreApplication::translate("untRes", "保存对报表的修改吗？"),
            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
        return answer == QMessageBox::Yes  ? SaveAnswer::Yes
               : answer == QMessageBox::No ? SaveAnswer::No
                                           : SaveAnswer::Cancel;
    };
}

bool LabelDesignerDialog::Modified() const
{
    return FReport.Template().Save() != FSaved;
}

// Returning before QDialog::done keeps the dialog open, which is how Cancel and a failed save hold
// it back. An unmodified template closes without a question.
void LabelDesignerDialog::done(int result)
{
    // 关闭, Esc and the close box all end here.
    if (Modified()) {
        switch (FAskSave()) {
        case SaveAnswer::Yes:
            if (!Save())
                return; // the reason is on the status line; the edits stay
            break;
        case SaveAnswer::No:
            break;
        case SaveAnswer::Cancel:
            return;
        }
    }
    QDialog::done(result);
}

// A barcode leaves width, font and alignment disabled, since its width comes from the code. With
// no selection all the fields are disabled, and the numeric boxes keep their last values.
void LabelDesignerDialog::ShowProperties()
{
    const LabelObject object = FCanvas->Selected();
    const bool has = object.IsValid();
    const bool text = has && object.Kind() == LabelObjectKind::Text;
    // Must be set before the first setter: a setValue can call ApplyProperties at once, while
    // later fields still hold the previous object's values, and these would be written into the
    // new one.
    FShowing = true;
    for (QWidget *w :
         std::initializer_list<QWidget *>{edtName, spnLeft, spnTop, spnHeight, edtText})
        w->setEnabled(has);
    for (QWidget *w : std::initializer_list<QWidget *>{spnWidth, cbbFont, spnFontSize, chkBold,
                                                       cbbHAlign, cbbVAlign})
        w->setEnabled(text);
    if (has) {
        const QRectF r = object.Bounds();
        edtName->setText(object.Name());
        spnLeft->setValue(UnitsToMm(r.left()));
        spnTop->setValue(UnitsToMm(r.top()));
        spnWidth->setValue(UnitsToMm(r.width()));
        spnHeight->setValue(UnitsToMm(r.height()));
        edtText->setText(object.Text());
        cbbFont->setCurrentText(object.FontName());
        spnFontSize->setValue(object.FontPointSize());
        chkBold->setChecked(object.Bold());
        cbbHAlign->setCurrentIndex(int(object.HAlign()));
        cbbVAlign->setCurrentIndex(int(object.VAlign()));
    } else {
        edtName->clear();
        edtText->clear();
    }
    FShowing = false;
}

// One slot serves all the panel fields, so it cannot tell which one changed and finds out by
// comparing each with the object.
void LabelDesignerDialog::ApplyProperties()
{
    LabelObject object = FCanvas->Selected();
    if (FShowing || !object.IsValid())
        return;
    // Only what the user changed is written, so untouched attributes keep their bytes.
    auto set = [](auto current, auto wanted, auto apply) {
        if (current != wanted)
            apply(wanted);
    };
    set(object.Name(), edtName->text(), [&](const QString &v) { object.SetName(v); });
    set(object.Text(), edtText->text(), [&](const QString &v) { object.SetText(v); });
    const QRectF r = object.Bounds();
    const QRectF wanted(MmToUnits(spnLeft->value()), MmToUnits(spnTop->value()),
                        MmToUnits(spnWidth->value()), MmToUnits(spnHeight->value()));
    // Compared in the panel's precision, so showing a value does not rewrite it.
    auto mm = [](double units) { return qRound(UnitsToMm(units) * 100); };
    // A change in one of the four values sends the whole rectangle, the other three then being the
    // panel's rounded values.
    if (mm(r.left()) != mm(wanted.left()) || mm(r.top()) != mm(wanted.top()) ||
        mm(r.width()) != mm(wanted.width()) || mm(r.height()) != mm(wanted.height()))
        object.SetBounds(wanted);
    if (object.Kind() == LabelObjectKind::Text) {
        set(object.FontName(), cbbFont->currentText(),
            [&](const QString &v) { object.SetFontName(v); });
        if (qRound(object.FontPointSize() * 100) != qRound(spnFontSize->value() * 100))
            object.SetFontPointSize(spnFontSize->value());
        set(object.Bold(), chkBold->isChecked(), [&](bool v) { object.SetBold(v); });
        set(int(object.HAlign()), cbbHAlign->currentIndex(),
            [&](int v) { object.SetHAlign(LabelHAlign(v)); });
        set(int(object.VAlign()), cbbVAlign->currentIndex(),
            [&](int v) { object.SetVAlign(LabelVAlign(v)); });
    }
    FCanvas->update();
}

void LabelDesignerDialog::AddObject(LabelObjectKind kind)
{
    const QRectF bounds(MmToUnits(1), MmToUnits(1), MmToUnits(20), MmToUnits(2.5));
    const LabelObject object = FReport.Template().AddObject(kind, bounds);
    // Selecting the new object fills the panel through SelectionChanged. If the template did not
    // take it, the old selection stays.
    if (object.IsValid())
        FCanvas->Select(object);
}

void LabelDesignerDialog::RemoveSelected()
{
    const LabelObject object = FCanvas->Selected();
    // Deselect first, so that neither the canvas nor the panel still refers to the object when it
    // leaves the template.
    FCanvas->Select(LabelObject());
    FReport.Template().RemoveObject(object);
    FCanvas->update();
}

bool LabelDesignerDialog::Save()
{
    QString error;
    const bool ok = FReport.SaveToFile(QString(), &error);
    lblStatus->setText(ok ? QCoreApplication::translate("untRes", "已保存")
                          : QCoreApplication::translate("untRes", "保存失败: ") + error);
    // Only a successful write moves the reference; after a failure Modified still reports the
    // edits and done asks again.
    if (ok)
        FSaved = FReport.Template().Save();
    return ok;
}

bool DialogLabelDesigner::Design(LabelReport &report)
{
    // Without a template there is nothing to edit. Otherwise the call blocks until the dialog
    // closes and returns true whether or not anything was changed.
    if (report.Template().IsEmpty())
        return false;
    LabelDesignerDialog dialog(report, FParent);
    dialog.exec();
    return true;
}
