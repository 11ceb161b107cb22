/*
 * Tests which folder the program works in and how shipped files get copied into it. A small tree
 * in a temporary folder stands in for an unpacked program, an installed one and an empty build
 * folder. Each test describes a start through ProgramFolder::Facts and lets Decide pick the source
 * and path; the fill tests then have Fill copy from the shared folder to the user's. The tree is
 * shared by the whole run, so the tests that write use folder names of their own.
 */
#include "workflow/ProgramFolder.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// The parent folders are made first because QFile::open creates no folders. The result of mkpath
// is not checked: if it fails, the open fails too and the caller gets false.
bool WriteFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A file that cannot be opened gives a marker text, so a failed comparison tells a missing file
// from an empty one.
QByteArray ReadFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
}
} // namespace

class TestProgramFolder : public QObject
{
    Q_OBJECT

    QTemporaryDir FDir;

    QString Sub(const QString &name) const { return FDir.filePath(name); }

private slots:
    void initTestCase()
    {
        QVERIFY(FDir.isValid());
        // An unpacked program: the database folder beside the executable.
        QVERIFY(WriteFile(Sub("unpacked/DATA/data_NetSet.db"), "db"));
        // An installed one: share/netset beside bin/.
        QVERIFY(WriteFile(Sub("usr/share/netset/DATA/data_NetSet.db"), "shipped db"));
        QVERIFY(WriteFile(Sub("usr/share/netset/report/print.fr3"), "shipped template"));
        QVERIFY(QDir().mkpath(Sub("usr/bin")));
        // Left without a DATA folder, and with no share/netset beside it, for the build folder row
        // of decide_data.
        QVERIFY(QDir().mkpath(Sub("build")));
    }

    void decide_data()
    {
        QTest::addColumn<QString>("home");
        QTest::addColumn<QString>("exeDir");
        QTest::addColumn<bool>("writable");
        QTest::addColumn<int>("source");
        QTest::addColumn<QString>("path");

        const int env = int(ProgramFolder::Source::Environment);
        const int beside = int(ProgramFolder::Source::BesideExecutable);
        const int perUser = int(ProgramFolder::Source::PerUser);
        // initTestCase makes no home/ folder, so the setting has to win even before its folder
        // exists.
        QTest::newRow("NETSET_HOME over an installed program")
            << "home"
            << "usr/bin" << false << env << "home/";
        QTest::newRow("NETSET_HOME over an unpacked one") << "home"
                                                          << "unpacked" << true << env << "home/";
        QTest::newRow("unpacked, writable") << ""
                                            << "unpacked" << true << beside << "unpacked/";
        QTest::newRow("build folder before its database is built")
            << ""
            << "build" << true << beside << "build/";
        QTest::newRow("installed, not writable") << ""
                                                 << "usr/bin" << false << perUser << "user/";
        QTest::newRow("unpacked but read-only (a mounted medium)")
            << ""
            << "unpacked" << false << perUser << "user/";
        // Write access alone does not decide: build/ and usr/bin are both writable here and lack
        // DATA, but usr/bin has share/netset beside it and so goes to the user's folder.
        QTest::newRow("installed, run by root who can write bin/")
            << ""
            << "usr/bin" << true << perUser << "user/";
    }

    void decide()
    {
        QFETCH(QString, home);
        QFETCH(QString, exeDir);
        QFETCH(bool, writable);
        QFETCH(int, source);
        QFETCH(QString, path);

        ProgramFolder::Facts facts;
        // Sub("") would give the temporary folder itself, which would count as a set NETSET_HOME.
        facts.Home = home.isEmpty() ? QString() : Sub(home);
        facts.ExecutableDir = Sub(exeDir);
        facts.ExecutableDirWritable = writable;
        // For usr/bin this resolves to the existing usr/share/netset; for unpacked and build it
        // names a folder that is not there.
        facts.SharedDir = Sub(exeDir + "/../share/netset");
        facts.UserDir = Sub("user");
        const ProgramFolder folder = ProgramFolder::Decide(facts);
        QCOMPARE(int(folder.From()), source);
        // "user/" is cut to "user", placed in the temporary folder and given its slash back, so
        // the path must end in one slash.
        QCOMPARE(folder.Path(), Sub(path.chopped(1)) + u'/');
        QVERIFY(!folder.Reason().isEmpty());
    }

    // The first start copies what is missing and never touches what the user has.
    void fillCopiesMissingFilesOnly()
    {
        ProgramFolder::Facts facts;
        facts.ExecutableDir = Sub("usr/bin");
        facts.ExecutableDirWritable = false;
        facts.SharedDir = Sub("usr/share/netset");
        facts.UserDir = Sub("fill");
        // Installed files are read-only; the copies must be the user's to write.
        const QString shippedDb = Sub("usr/share/netset/DATA/data_NetSet.db");
        QVERIFY(QFile::setPermissions(shippedDb, QFile::ReadOwner | QFile::ReadOther));
        QVERIFY(WriteFile(Sub("fill/report/print.fr3"), "my template"));

        const ProgramFolder folder = ProgramFolder::Decide(facts);
        QStringList copied;
        QString error;
        QVERIFY2(folder.Fill(&copied, &error), qPrintable(error));
        // The template is missing from the list because the user already had one.
        QCOMPARE(copied, QStringList{Sub("fill/DATA/data_NetSet.db")});
        QCOMPARE(ReadFile(Sub("fill/DATA/data_NetSet.db")), QByteArray("shipped db"));
        QCOMPARE(ReadFile(Sub("fill/report/print.fr3")), QByteArray("my template"));
        // QFile::copy carries permissions over, so a plain copy of the read-only database would
        // fail here.
        QVERIFY(QFileInfo(Sub("fill/DATA/data_NetSet.db")).permissions() & QFile::WriteOwner);
        QVERIFY(!QFileInfo::exists(Sub("fill/DATA/data_NetSet.db.part")));

        // A second start changes nothing, even after the user edited the database.
        QVERIFY(WriteFile(Sub("fill/DATA/data_NetSet.db"), "my rows"));
        // Emptied so that the check below speaks for the second call alone.
        copied.clear();
        QVERIFY(folder.Fill(&copied, &error));
        QVERIFY(copied.isEmpty());
        QCOMPARE(ReadFile(Sub("fill/DATA/data_NetSet.db")), QByteArray("my rows"));
    }

    // A plain file in the folder's place makes creation fail for root as well, which permission
    // bits would not. The error has to name the path.
    void fillReportsAFolderItCannotMake()
    {
        QVERIFY(WriteFile(Sub("blocked"), "a file where the folder should be"));
        ProgramFolder::Facts facts;
        facts.ExecutableDir = Sub("usr/bin");
        facts.ExecutableDirWritable = false;
        facts.SharedDir = Sub("usr/share/netset");
        facts.UserDir = Sub("blocked");
        QStringList copied;
        QString error;
        QVERIFY(!ProgramFolder::Decide(facts).Fill(&copied, &error));
        QVERIFY2(error.contains(Sub("blocked")), qPrintable(error));
        QVERIFY(copied.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestProgramFolder)
#include "tst_programfolder.moc"
