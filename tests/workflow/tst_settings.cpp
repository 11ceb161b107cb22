#include "../FullDisk.h"
#include "link/DeviceText.h"
#include "workflow/IniFile.h"
#include "workflow/untPublicFunction.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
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

    // Reads come from memory while the file is unchanged: a file rewritten by someone else, even
    // to the same size, reads anew; a write that changes nothing leaves the file untouched.
    void keptTextFollowsTheFile()
    {
        const QString path = FDir.filePath("NetSet.ini");
        const QDateTime past = QDateTime::currentDateTime().addSecs(-3600);
        WriteAll(path, "[APPSet]\r\nBindType=0\r\n");
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(past, QFileDevice::FileModificationTime));
        file.close();
        QCOMPARE(ReadSetting("BindType"), QString("0"));
        QCOMPARE(ReadSetting("BindType"), QString("0"));

        WriteAll(path, "[APPSet]\r\nBindType=1\r\n");
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(past.addSecs(1), QFileDevice::FileModificationTime));
        file.close();
        QCOMPARE(ReadSetting("BindType"), QString("1"));

        WriteSetting("BindType", "1");
        QCOMPARE(QFileInfo(path).lastModified(), past.addSecs(1));
        WriteSetting("BindType", "2");
        QCOMPARE(ReadSetting("BindType"), QString("2"));
        QCOMPARE(ReadAll(path), QByteArray("[APPSet]\r\nBindType=2\r\n"));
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

    // The file's own text is UTF-8 when valid, else GBK, whatever the devices speak; a mark in
    // front is skipped and kept.
    void iniText_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("bom, first section")
            << QByteArray("\xEF\xBB\xBF[Network]\r\nA=1\r\n") << "Network"
            << "A"
            << "1";
        QTest::newRow("utf-8") << QByteArray("[\xE7\xBD\x91]\r\n\xE5\x90\x8D=\xE8\xAE\xBE\r\n")
                               << "网"
                               << "名"
                               << "设";
        QTest::newRow("gbk") << QByteArray("[\xCD\xF8]\r\n\xC3\xFB=\xC9\xE8\r\n") << "网"
                             << "名"
                             << "设";
        QTest::newRow("bom, gbk") << QByteArray("\xEF\xBB\xBF[\xCD\xF8]\r\nk=\xC9\xE8\r\n") << "网"
                                  << "k"
                                  << "设";
    }
    void iniText()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        const QString path = FDir.filePath("NetSet.ini");
        for (const char *codePage : {"UTF-16LE", "GBK"}) {
            QVERIFY(DeviceText::SetCodePage(codePage));
            WriteAll(path, file);
            QCOMPARE(ReadSetting(key, "none", section), value);
            // Rewriting the key changes nothing; a new key joins the same section.
            WriteSetting(key, value, section);
            QCOMPARE(ReadAll(path), file);
            WriteSetting("New", value + "2", section);
            QCOMPARE(ReadSetting("new", "none", section), value + "2");
            QCOMPARE(ReadSetting(key, "none", section), value);
            const QByteArray after = ReadAll(path);
            QCOMPARE(after.startsWith("\xEF\xBB\xBF"), file.startsWith("\xEF\xBB\xBF"));
            QCOMPARE(after.count('['), 1);
            QVERIFY(!after.contains('\0'));
        }
        QVERIFY(DeviceText::SetCodePage("GBK"));
    }

    // A GBK file that a new value would turn into valid UTF-8 (or that GBK cannot hold) becomes
    // UTF-8 as a whole: every key reads back as written.
    void encodingNeverFlipsUnderOldLines()
    {
        const QString path = FDir.filePath("NetSet.ini");
        WriteAll(path, "[APPSet]\r\nName=\xC9\xE8\r\nOther=\xCD\xF8\r\n");
        WriteSetting("Name", "\u00e9"); // GBK bytes A8 A6: on their own not UTF-8 either
        QCOMPARE(ReadSetting("Other"), QString("网"));
        WriteSetting("Name", "😀");
        QCOMPARE(ReadSetting("Name"), QString("😀"));
        QCOMPARE(ReadSetting("Other"), QString("网"));
        // C3 A9 is 茅 in GBK and é in UTF-8: once the only other non-UTF-8 line goes, it must
        // still read as 茅.
        WriteAll(path, "[APPSet]\r\nName=\xC9\xE8\r\nOther=\xC3\xA9\r\n");
        QCOMPARE(ReadSetting("Other"), QString("茅"));
        WriteSetting("Name", "ab");
        QCOMPARE(ReadSetting("Name"), QString("ab"));
        QCOMPARE(ReadSetting("Other"), QString("茅"));

        // 81 5D is one GBK character ending in ']': decoded whole, the first line would no
        // longer be a section. Such a file is left alone rather than changed in meaning.
        const QByteArray odd("[\x81]\r\nK=1\r\n[APPSet]\r\nName=\xC9\xE8\r\n");
        WriteAll(path, odd);
        QVERIFY(!IniFile::Write(path, "APPSet", "Name", "😀"));
        QCOMPARE(ReadAll(path), odd);
    }

    // A settings file far too large is neither read nor rewritten; one just below the bound is.
    void oversizedFileIsRefused()
    {
        const QString path = FDir.filePath("NetSet.ini");
        QByteArray big("[APPSet]\r\nAutoBiud=0\r\n");
        big += QByteArray(IniFile::kMaxFileSize, ';');
        WriteAll(path, big);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("NetSet.ini"));
        QCOMPARE(ReadSetting("AutoBiud", "dflt"), QString());
        QCOMPARE(ReadBoolSetting("AutoBiud", true), true);
        WriteSetting("AutoBiud", "-1");
        QCOMPARE(ReadAll(path), big);

        QByteArray large("[APPSet]\r\n");
        while (large.size() < IniFile::kMaxFileSize - 64)
            large += "Filler=0123456789012345678901234567890123456789\r\n";
        large += "Last=1\r\n";
        WriteAll(path, large);
        QCOMPARE(ReadSetting("Last"), QString("1"));
        WriteSetting("Last", "2");
        QCOMPARE(ReadAll(path), large.replace("Last=1", "Last=2"));
    }

    // On a full disk the old file stays whole; nothing is said, as for any failed write.
    void fullDiskKeepsTheFile()
    {
        FullDisk disk;
        if (!disk.IsReady())
            QSKIP(qPrintable(disk.Reason()));
        const QString path = disk.FilePath("NetSet.ini");
        const QByteArray before("; kept\r\n[APPSet]\r\nAutoBiud=0\r\n[Network]\r\nA=1\r\n");
        WriteAll(path, before);
        QVERIFY(disk.Fill());
        QString error;
        QVERIFY(!IniFile::Write(path, "APPSet", "AutoBiud", "-1", &error));
        QVERIFY2(!error.isEmpty(), "no reason given");
        QCOMPARE(ReadAll(path), before);
        qputenv("NETSET_HOME", QFileInfo(path).absolutePath().toLocal8Bit());
        WriteSetting("BindType", "1");
        QCOMPARE(ReadAll(path), before);
    }

private:
    QTemporaryDir FDir;
};

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
