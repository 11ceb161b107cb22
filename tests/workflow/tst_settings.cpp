#include "workflow/IniFile.h"
#include "workflow/untPublicFunction.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {
QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteAll(const QString &path, const QByteArray &data)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}
} // namespace

class TestSettings : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        QVERIFY(FDir.isValid());
        qputenv("NETSET_HOME", FDir.path().toLocal8Bit());
        QFile::remove(FDir.filePath("NetSet.ini"));
    }

    void appPathFollowsHome() { QCOMPARE(GetAppPath(), FDir.path() + "/"); }

    void valueConversions_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("boolDefault");
        QTest::addColumn<bool>("asBool");
        QTest::addColumn<int>("asInt");
        QTest::newRow("-1") << "-1" << false << true << -1;
        QTest::newRow("0") << "0" << true << false << 0;
        QTest::newRow("5") << "5" << false << true << 5;
        QTest::newRow("True") << "True" << false << true << 7;
        QTest::newRow("fALSE") << "fALSE" << true << false << 7;
        QTest::newRow("abc") << "abc" << true << true << 7;
        QTest::newRow("abc, default false") << "abc" << false << false << 7;
        QTest::newRow("empty") << "" << true << true << 7;
        QTest::newRow("-3") << "-3" << false << true << -3;
    }
    void valueConversions()
    {
        QFETCH(QString, text);
        QFETCH(bool, boolDefault);
        QFETCH(bool, asBool);
        QFETCH(int, asInt);
        QCOMPARE(SettingToBool(text, boolDefault), asBool);
        QCOMPARE(SettingToInt(text, 7), asInt);
    }

    void missingFileGivesDefaultsAndFirstWriteCreatesIt()
    {
        QCOMPARE(ReadSetting("AutoBiud", "dflt"), QString("dflt"));
        QCOMPARE(ReadBoolSetting("AutoBiud", true), true);
        WriteSetting("AutoBiud", BoolToSetting(true));
        WriteSetting("BindType", "0");
        QCOMPARE(ReadAll(FDir.filePath("NetSet.ini")),
                 QByteArray("[APPSet]\r\nAutoBiud=-1\r\nBindType=0\r\n"));
    }

    // What a technician or another tool put in the file survives our writes.
    void writeKeepsEverythingElse()
    {
        const QString path = FDir.filePath("NetSet.ini");
        WriteAll(path, "; settings\n[other]\nPath=C:\\data\\x\nList=a,b\n\n[appset]\n"
                       "autobiud = 0\n; note\nName=\xC9\xE8\xB1\xB8\n\n[Last]\nk=v");
        QCOMPARE(ReadSetting("AUTOBIUD", "x"), QString("0"));
        QCOMPARE(ReadSetting("Path", "", "OTHER"), QString("C:\\data\\x"));
        QCOMPARE(ReadSetting("Name"), QString("设备"));
        WriteSetting("AutoBiud", "-1");
        WriteSetting("SetOptions", "1");
        WriteSetting("k2", "v2", "Last");
        WriteSetting("Port", "5", "New");
        QCOMPARE(
            ReadAll(path),
            QByteArray("; settings\n[other]\nPath=C:\\data\\x\nList=a,b\n\n[appset]\n"
                       "AutoBiud=-1\n; note\nName=\xC9\xE8\xB1\xB8\nSetOptions=1\n\n[Last]\nk=v\n"
                       "k2=v2\n[New]\nPort=5\n"));
    }

    void quotedAndOtherFile()
    {
        const QString other = FDir.filePath("QiroCfg.ini");
        WriteAll(other, "[QiroAppSet]\r\nSerachWriterTime=\"2024-01-02 10:11:12\"\r\n");
        QCOMPARE(ReadSetting("SerachWriterTime", "", "QiroAppSet", other),
                 QString("2024-01-02 10:11:12"));
        QCOMPARE(
            ReadSetting("SerachWriterTime", "none", "QiroAppSet", FDir.filePath("missing.ini")),
            QString("none"));
    }

    void writeProtectedFolderIsIgnored()
    {
        if (geteuid() == 0)
            QSKIP("root writes through any permission bits");
        QTemporaryDir locked;
        qputenv("NETSET_HOME", locked.path().toLocal8Bit());
        ::chmod(QFile::encodeName(locked.path()).constData(), 0555);
        WriteSetting("AutoBiud", "-1"); // no crash, no message
        QCOMPARE(ReadSetting("AutoBiud", "dflt"), QString("dflt"));
        ::chmod(QFile::encodeName(locked.path()).constData(), 0755);
    }

private:
    QTemporaryDir FDir;
};

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
