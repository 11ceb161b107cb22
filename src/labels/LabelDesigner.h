#pragma once

#include "labels/DesignGeometry.h"
#include "labels/LabelReport.h"

#include <QDialog>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;

// The page enlarged, its objects drawn as they print, the selection with its handles.
class LabelDesignCanvas : public QWidget
{
    Q_OBJECT
public:
    explicit LabelDesignCanvas(LabelReport &report, QWidget *parent = nullptr);

    static constexpr double kPixelsPerMm = 10;

    CanvasMapping Mapping() const;
    LabelObject Selected() const { return FSelected; }
    void Select(const LabelObject &object);
    void SetPreview(bool preview);
    QSize sizeHint() const override;

signals:
    void SelectionChanged();
    void ObjectChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    LabelReport &FReport;
    LabelObject FSelected;
    bool FPreview = false;
    DragHandle FDragHandle = DragHandle::None;
    QPointF FDragStart;  // units
    QRectF FStartBounds; // units
};

// The modal template designer: canvas, property panel, add/remove, preview with sample IDs, and
// "保存", which writes the template back to the file it came from.
class LabelDesignerDialog : public QDialog
{
    Q_OBJECT
public:
    explicit LabelDesignerDialog(LabelReport &report, QWidget *parent = nullptr);

    LabelDesignCanvas *Canvas() const { return FCanvas; }

private:
    void ShowProperties();
    void ApplyProperties();
    void AddObject(LabelObjectKind kind);
    void RemoveSelected();
    void Save();

    LabelReport &FReport;
    LabelDesignCanvas *FCanvas;
    QLineEdit *edtName;
    QDoubleSpinBox *spnLeft;
    QDoubleSpinBox *spnTop;
    QDoubleSpinBox *spnWidth;
    QDoubleSpinBox *spnHeight;
    QLineEdit *edtText;
    QComboBox *cbbFont;
    QDoubleSpinBox *spnFontSize;
    QCheckBox *chkBold;
    QComboBox *cbbHAlign;
    QComboBox *cbbVAlign;
    QCheckBox *chkPreview;
    QLabel *lblStatus;
    bool FShowing = false;
};

// The ILabelDesigner the main window passes to its report.
class DialogLabelDesigner : public ILabelDesigner
{
public:
    explicit DialogLabelDesigner(QWidget *parent = nullptr) : FParent(parent) {}
    void SetParentWidget(QWidget *parent) { FParent = parent; }
    bool Design(LabelReport &report) override;

private:
    QWidget *FParent;
};
