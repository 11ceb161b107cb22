/*
 * Writes a settings file with a known window place, then twice restores a window, shows it and
 * saves it, comparing the file byte for byte after each save.
 */
#include "workflow/WindowState.h"
#include "workflow/untPublicFunction.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

// The window's place across runs: a start that restores it and a close that saves it again
// leave the settings as they were.
class TestWindowState : public QObject
{
    Q_OBJECT
private slots:
    void placeSurvivesRestartsUnchanged()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        qputenv("NETSET_HOME", dir.path().toLocal8Bit());
        const QByteArray saved("[Window]\r\nLeft=120\r\nTop=90\r\nWidth=700\r\nHeight=500\r\n"
                               "Maximized=0\r\n");
        {
            // The inner block closes the file, so its bytes are written out before the first
            // Restore.
            QFile file(dir.filePath("NetSet.ini"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(saved);
        }
        // The second round starts from what the first one left in the file.
        for (int start = 0; start < 2; ++start) {
            QWidget window;
            WindowState::Restore(&window, nullptr);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            WindowState::Save(&window, nullptr);
            QFile file(dir.filePath("NetSet.ini"));
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), saved);
        }
    }
};

// A QWidget needs a QApplication, which QTEST_MAIN creates.
QTEST_MAIN(TestWindowState)
#include "tst_windowstate.moc"
