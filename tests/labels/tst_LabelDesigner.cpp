/*
 * Tests the label designer from its geometry up to the whole dialog. HitTest and ApplyDrag are
 * checked as plain functions on rectangles, with no window. The dialog tests then work on a
 * temporary copy of the shipped template, drive the real widgets by their object names and compare
 * the saved file with the original. The dialog edits the LabelReport it is given, so changes made
 * on either side are visible to the other.
 */
#include "LabelTestSupport.h"
#include "labels/DesignGeometry.h"
#include "labels/LabelDesigner.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

// Lets the enum be used as a test data column and be read back with QFETCH.
Q_DECLARE_METATYPE(DragHandle)

class TestLabelDesigner : public QObject
{
    Q_OBJECT

private slots:
    void hitTest_data();
    void hitTest();
    void drag_data();
    void drag();
    void dialogMovesEditsAndSaves();
    void closingAsksAboutUnsavedChanges_data();
    void closingAsksAboutUnsavedChanges();
};

void TestLabelDesigner::hitTest_data()
{
    // In both index columns -1 stands for no object: nothing selected going in, nothing hit coming
    // out.
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<int>("selected");
    QTest::addColumn<int>("index");
    QTest::addColumn<DragHandle>("handle");
    // Rect 0: (10,10)-(50,30); rect 1: (40,20)-(80,40) overlaps it; tolerance 2.
    QTest::newRow("inside the first only") << QPointF(20, 15) << -1 << 0 << DragHandle::Move;
    // (45,25) lies inside both rectangles, and the later one in the list counts as the one on top.
    QTest::newRow("overlap: the topmost wins") << QPointF(45, 25) << -1 << 1 << DragHandle::Move;
    // The corner is at (80,40), so the point is outside the rectangle by 1 each way but still
    // within the tolerance of 2.
    QTest::newRow("near a corner") << QPointF(81, 41) << -1 << 1 << DragHandle::BottomRight;
    // The point is inside the rectangle, yet 1 from its left edge at x = 10, so resizing takes
    // precedence over moving.
    QTest::newRow("near an edge") << QPointF(11, 20) << -1 << 0 << DragHandle::Left;
    // (50,29) is 1 away from the corner of rect 0 at (50,30) and also inside rect 1. The selected
    // object's handles are tried first; otherwise a covered object could not be resized.
    QTest::newRow("selected object's handle beats the one above it")
        << QPointF(50, 29) << 0 << 0 << DragHandle::BottomRight;
    QTest::newRow("outside everything") << QPointF(90, 5) << -1 << -1 << DragHandle::None;
}

void TestLabelDesigner::hitTest()
{
    QFETCH(QPointF, point);
    QFETCH(int, selected);
    QFETCH(int, index);
    QFETCH(DragHandle, handle);
    const QList<QRectF> rects{QRectF(10, 10, 40, 20), QRectF(40, 20, 40, 20)};
    const DesignHit hit = HitTest(rects, {true, true}, point, 2, selected);
    QCOMPARE(hit.Index, index);
    QCOMPARE(hit.Handle, handle);
}

void TestLabelDesigner::drag_data()
{
    QTest::addColumn<DragHandle>("handle");
    QTest::addColumn<QPointF>("delta");
    QTest::addColumn<QRectF>("result");
    // From (10,10) 40 x 20, minimum size 1.
    QTest::newRow("move") << DragHandle::Move << QPointF(5, -3) << QRectF(15, 7, 40, 20);
    // A side handle uses one axis only. The 9 downwards is ignored, the right edge stays at 50 and
    // the width drops from 40 to 35.
    QTest::newRow("left edge") << DragHandle::Left << QPointF(5, 9) << QRectF(15, 10, 35, 20);
    // The top-left corner stays put: width 40 - 10 = 30, height 20 + 5 = 25.
    QTest::newRow("bottom-right corner")
        << DragHandle::BottomRight << QPointF(-10, 5) << QRectF(10, 10, 30, 25);
    // The opposite corner (50,30) is the anchor, so the dragged corner stops at (49,29), one
    // minimum size short of it.
    QTest::newRow("edges never cross: minimum size kept")
        << DragHandle::TopLeft << QPointF(100, 100) << QRectF(49, 29, 1, 1);
}

void TestLabelDesigner::drag()
{
    QFETCH(DragHandle, handle);
    QFETCH(QPointF, delta);
    QFETCH(QRectF, result);
    QCOMPARE(ApplyDrag(QRectF(10, 10, 40, 20), handle, delta, 1), result);
}

// Select an object with the mouse, drag it, change its text in the panel, save, reload: the file
// holds the change and nothing else differs.
void TestLabelDesigner::dialogMovesEditsAndSaves()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("print.fr3"));
    QVERIFY(QFile::copy(ShippedTemplatePath(), path));
    LabelReport report;
    QVERIFY(report.LoadFromFile(path));

    LabelDesignerDialog dialog(report);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    LabelDesignCanvas *canvas = dialog.Canvas();
    // Read once the window is exposed, because the scale and offset have to match the canvas as it
    // is laid out on screen.
    const CanvasMapping map = canvas->Mapping();

    const LabelObject msg = report.FindObject(QStringLiteral("BarCodeMsg2"));
    // Bounds are copied out before the drag, as the report's object is about to change.
    const QRectF before = msg.Bounds();
    const QPoint grab = map.ToCanvas(before.center()).toPoint();
    QTest::mousePress(canvas, Qt::LeftButton, {}, grab);
    QCOMPARE(canvas->Selected().Name(), QStringLiteral("BarCodeMsg2"));
    auto *edtName = dialog.findChild<QLineEdit *>(QStringLiteral("edtName"));
    QCOMPARE(edtName->text(), QStringLiteral("BarCodeMsg2"));

    // 1 mm to the right, 0.5 mm up: 10 and 5 canvas pixels.
    const QPoint to = grab + QPoint(10, -5);
    // Built by hand so that the event reports the left button as held down, which marks it as a
    // drag. sendEvent delivers it at once, before the release below.
    QMouseEvent move(QEvent::MouseMove, to, canvas->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(canvas, &move);
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, to);
    const QRectF after = report.FindObject(QStringLiteral("BarCodeMsg2")).Bounds();
    // Vertical positions grow downwards, so moving up by 0.5 mm changes top by -0.5 and the sum
    // below comes out near zero.
    QVERIFY(qAbs(UnitsToMm(after.left() - before.left()) - 1.0) < 0.02);
    QVERIFY(qAbs(UnitsToMm(after.top() - before.top()) + 0.5) < 0.02);
    auto *spnLeft = dialog.findChild<QDoubleSpinBox *>(QStringLiteral("spnLeft"));
    QVERIFY(qAbs(spnLeft->value() - UnitsToMm(after.left())) < 0.01);

    auto *edtText = dialog.findChild<QLineEdit *>(QStringLiteral("edtText"));
    // With the old text selected, typing replaces it instead of adding to it.
    edtText->selectAll();
    QTest::keyClicks(edtText, QStringLiteral("ID 2"));
    QCOMPARE(report.FindObject(QStringLiteral("BarCodeMsg2")).Text(), QStringLiteral("ID 2"));

    // Preview draws sample IDs without touching the template.
    dialog.findChild<QCheckBox *>(QStringLiteral("chkPreview"))->setChecked(true);
    // Grabbing forces an immediate paint in preview mode, so anything painting did to the template
    // would show in the next comparison.
    canvas->grab();
    QCOMPARE(report.FindObject(QStringLiteral("BarCodeMsg2")).Text(), QStringLiteral("ID 2"));

    QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("btnSave")), Qt::LeftButton);
    // Loaded into a separate template, so the values come from the file and not from the report in
    // memory.
    LabelTemplate saved;
    QVERIFY(saved.LoadFile(path));
    const LabelObject reloaded = saved.FindObject(QStringLiteral("BarCodeMsg2"));
    QCOMPARE(reloaded.Text(), QStringLiteral("ID 2"));
    QCOMPARE(reloaded.Bounds(), after);

    // Only the moved and edited object differs from the shipped file.
    LabelTemplate shipped;
    QVERIFY(shipped.LoadFile(ShippedTemplatePath()));
    // The object is a handle into its template: the two setters below change what shipped.Save()
    // writes. Comparing all bytes then also proves that saving keeps the rest of the file as it
    // was.
    LabelObject expected = shipped.FindObject(QStringLiteral("BarCodeMsg2"));
    expected.SetBounds(after);
    expected.SetText(QStringLiteral("ID 2"));
    QCOMPARE(ReadAll(path), shipped.Save());
}

// 关闭 or Esc with unsaved changes asks whether to save: 是 saves and closes, 否 closes without
// saving, 取消 keeps the designer open. Without changes nothing is asked.
void TestLabelDesigner::closingAsksAboutUnsavedChanges_data()
{
    QTest::addColumn<bool>("change");
    QTest::addColumn<int>("answer"); // LabelDesignerDialog::SaveAnswer
    QTest::addColumn<bool>("escape");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<bool>("saved");
    using A = LabelDesignerDialog::SaveAnswer;
    // Cancel is the telling answer here: if the question were asked after all, the dialog would
    // stay open and the row would fail.
    QTest::newRow("no change") << false << int(A::Cancel) << false << false << true << false;
    QTest::newRow("yes") << true << int(A::Yes) << false << true << true << true;
    QTest::newRow("no") << true << int(A::No) << false << true << true << false;
    QTest::newRow("cancel") << true << int(A::Cancel) << false << true << false << false;
    QTest::newRow("Esc, cancel") << true << int(A::Cancel) << true << true << false << false;
}

void TestLabelDesigner::closingAsksAboutUnsavedChanges()
{
    QFETCH(bool, change);
    QFETCH(int, answer);
    QFETCH(bool, escape);
    QFETCH(bool, asked);
    QFETCH(bool, closed);
    QFETCH(bool, saved);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("print.fr3"));
    QVERIFY(QFile::copy(ShippedTemplatePath(), path));
    // QFile::copy carries the source's permissions over, so a read-only template would otherwise
    // give a copy that cannot be saved.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    LabelReport report;
    QVERIFY(report.LoadFromFile(path));
    QFile original(path);
    QVERIFY(original.open(QIODevice::ReadOnly));
    const QByteArray before = original.readAll();
    original.close();

    LabelDesignerDialog dialog(report);
    int questions = 0;
    // Answers from the test row instead of waiting for a user, and counts how often it was asked.
    // It captures local variables by reference, so they must live as long as the dialog can ask.
    dialog.SetAskSave([&] {
        ++questions;
        return LabelDesignerDialog::SaveAnswer(answer);
    });
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    if (change)
        report.FindObject(QStringLiteral("BarCodeMsg2")).SetText(QStringLiteral("changed"));
    QCOMPARE(dialog.Modified(), change);
    if (escape)
        QTest::keyClick(&dialog, Qt::Key_Escape);
    else
        dialog.findChild<QPushButton *>(QStringLiteral("btnClose"))->click();
    QCOMPARE(questions, asked ? 1 : 0);
    QCOMPARE(dialog.isVisible(), !closed);
    // Opened again by name, so reading starts at the beginning and sees a file that saving may
    // have replaced.
    QVERIFY(original.open(QIODevice::ReadOnly));
    QCOMPARE(original.readAll() != before, saved);
}

QTEST_MAIN(TestLabelDesigner)
#include "tst_LabelDesigner.moc"
