#pragma once

#include "labels/DesignGeometry.h"
#include "labels/LabelReport.h"

#include <QByteArray>
#include <QDialog>
#include <QWidget>

#include <functional>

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

    // The question on closing with unsaved changes, "保存对报表的修改吗？"; answers Yes, No or
    // Cancel. Tests answer it without a screen; by default a message box asks.
    enum class SaveAnswer
    {
        Yes,
        No,
        Cancel
    };
    void SetAskSave(std::function<SaveAnswer()> ask) { FAskSave = std::move(ask); }
    // The template differs from what was loaded or last saved.
    bool Modified() const;
    void done(int result) override;

private:
    void ShowProperties();
    void ApplyProperties();
    void AddObject(LabelObjectKind kind);
    void RemoveSelected();
    bool Save();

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
    QByteArray FSaved;
    std::function<SaveAnswer()> FAskSave;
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
