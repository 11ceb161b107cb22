// --help, --version and usage errors of the three programs, as a shell or a package sees them.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Joins name to the build folder. It may be a path below that folder, as for the database and the
// report that initTestCase copies.
QString Program(const QString &name)
{
    return QStringLiteral(NETSET_BUILD_DIR "/") + name;
}
} // namespace

// All runs share the one folder FHome, filled once by initTestCase and removed with the test
// object.
class TestProgramOptions : public QObject
{
    Q_OBJECT

    QTemporaryDir FHome;

    // Exit stays -1 for a program that did not start, did not end in time or crashed, so it equals
    // neither the 0 nor the 64 the tests ask for.
    struct Run
    {
        int Exit = -1;
        QString Out, Err;
    };

    // Runs one program to its end inside FHome and returns its exit code and both outputs, decoded
    // as UTF-8. It checks nothing itself; the callers judge the result.
    Run Start(const QString &program, const QStringList &args, int timeoutMs = 20000)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Keeps the programs away from the folder of the user running the tests, and is the
        // variable that pathsNamesTheFolderInUse looks for in the output.
        env.insert("NETSET_HOME", FHome.path());
        // Lets the window program run on a machine without a display.
        env.insert("QT_QPA_PLATFORM", "offscreen");
        // Else Qt warns on standard error about a missing runtime folder.
        env.insert("XDG_RUNTIME_DIR", FHome.filePath("runtime"));
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(FHome.path());
        p.start(Program(program), args);
        Run run;
        // Output of a run that timed out is dropped: the caller gets the defaults, with empty
        // texts.
        if (!p.waitForFinished(timeoutMs)) {
            p.kill();
            p.waitForFinished();
            return run;
        }
        run.Exit = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        run.Out = QString::fromUtf8(p.readAllStandardOutput());
        run.Err = QString::fromUtf8(p.readAllStandardError());
        return run;
    }

private slots:
    // Qt Test calls this once before the other tests and runs none of them if it fails, so they
    // can rely on the files being there.
    void initTestCase()
    {
        QVERIFY(FHome.isValid());
        // The shipped files, so that the window starts without a message box.
        QVERIFY(QDir(FHome.path()).mkpath("DATA") && QDir(FHome.path()).mkpath("report"));
        QVERIFY(QDir(FHome.path()).mkdir("runtime"));
        // Qt also warns when the runtime folder is open to others, and answers() accepts no output
        // at all on standard error. mkdir alone leaves the permissions to the umask.
        QVERIFY(QFile::setPermissions(FHome.filePath("runtime"),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        // Copies, so that a program writing to its database does not change the one in the build
        // folder.
        QVERIFY(QFile::copy(Program("DATA/data_NetSet.db"), FHome.filePath("DATA/data_NetSet.db")));
        QVERIFY(QFile::copy(Program("report/print.fr3"), FHome.filePath("report/print.fr3")));
    }

    // inOut holds pieces of text that must each occur somewhere in the output; the wording around
    // them is free to change.
    void answers_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("inOut");

        const QString version = QStringLiteral(NETSET_VERSION);
        // Gives three rows, one for each program, all expecting the version set at build time.
        for (const char *program : {"netset", "netset-cli", "netset-devsim"}) {
            QTest::addRow("%s --version", program)
                << program << QStringList{"--version"} << QStringList{version};
        }
        QTest::newRow("netset --help") << "netset" << QStringList{"--help"}
                                       << QStringList{"Usage: netset", "--quit-after", "--version"};
        // Besides the verbs, the help has to mention 64, the exit status that usageErrors() asks
        // for.
        QTest::newRow("netset-cli --help") << "netset-cli" << QStringList{"--help"}
                                           << QStringList{"search",  "set --mac", "batch", "print",
                                                          "records", "db init",   "paths", "64"};
        QTest::newRow("netset-cli VERB --help")
            << "netset-cli" << QStringList{"records", "--help"} << QStringList{"records"};
        QTest::newRow("netset-cli db init --help")
            << "netset-cli" << QStringList{"db", "init", "--help"} << QStringList{"db init"};
        QTest::newRow("netset-devsim --help")
            << "netset-devsim" << QStringList{"--help"} << QStringList{"--count", "--netns-mode"};
    }

    // GNU style: on standard output, exit 0, and nothing on standard error.
    void answers()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, args);
        QFETCH(QStringList, inOut);
        const Run run = Start(program, args);
        QCOMPARE(run.Exit, 0);
        for (const QString &text : inOut)
            QVERIFY2(run.Out.contains(text), qPrintable(run.Out));
        QVERIFY2(run.Err.isEmpty(), qPrintable(run.Err));
    }

    // Each row is a command line that must be refused while the arguments are read. Only the
    // program and its arguments differ, as the expected result is the same for all.
    void usageErrors_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("args");

        QTest::newRow("netset unknown option") << "netset" << QStringList{"--frobnicate"};
        QTest::newRow("netset stray argument") << "netset" << QStringList{"file.txt"};
        QTest::newRow("netset --quit-after not a number")
            << "netset" << QStringList{"--quit-after", "soon"};
        // Called with nothing at all, the program has to report an error rather than print its
        // help and exit 0.
        QTest::newRow("netset-cli no verb") << "netset-cli" << QStringList{};
        QTest::newRow("netset-cli unknown verb") << "netset-cli" << QStringList{"frobnicate"};
        QTest::newRow("netset-cli unknown option") << "netset-cli" << QStringList{"--frobnicate"};
        QTest::newRow("netset-cli db") << "netset-cli" << QStringList{"db"};
        QTest::newRow("netset-cli db drop") << "netset-cli" << QStringList{"db", "drop"};
        QTest::newRow("netset-cli db init --bogus")
            << "netset-cli" << QStringList{"db", "init", "--bogus", "x"};
        QTest::newRow("netset-cli search --bogus")
            << "netset-cli" << QStringList{"search", "--bogus"};
        // A well-formed number that is too large; the next row gives a word instead, so both the
        // range and the conversion are covered.
        QTest::newRow("netset-cli batch --tcp-parallel 17")
            << "netset-cli" << QStringList{"batch", "--tcp-parallel", "17"};
        QTest::newRow("netset-cli batch --tcp-parallel none")
            << "netset-cli" << QStringList{"batch", "--tcp-parallel", "many"};
        QTest::newRow("netset-cli paths extra") << "netset-cli" << QStringList{"paths", "extra"};
        QTest::newRow("netset-cli records bad date")
            << "netset-cli" << QStringList{"records", "--from", "yesterday"};
        QTest::newRow("netset-devsim unknown option")
            << "netset-devsim" << QStringList{"--frobnicate"};
        QTest::newRow("netset-devsim option without value")
            << "netset-devsim" << QStringList{"--count"};
        // 0 converts to a number without trouble, so only a check of the range can refuse it.
        QTest::newRow("netset-devsim value out of range")
            << "netset-devsim" << QStringList{"--count", "0"};
        // The option before it is complete and valid, which leaves the extra word as the one cause
        // of the error.
        QTest::newRow("netset-devsim stray argument")
            << "netset-devsim" << QStringList{"--count", "1", "extra"};
    }

    // One line on standard error, nothing on standard output, exit 64 (EX_USAGE).
    void usageErrors()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, args);
        const Run run = Start(program, args);
        QCOMPARE(run.Exit, 64);
        QVERIFY2(run.Out.isEmpty(), qPrintable(run.Out));
        // Exactly one line, ended by a newline: empty output fails the first half, a message
        // followed by a help text the second.
        QVERIFY2(run.Err.endsWith(u'\n') && run.Err.count(u'\n') == 1, qPrintable(run.Err));
    }

    void pathsNamesTheFolderInUse()
    {
        const Run run = Start("netset-cli", {"paths"});
        QCOMPARE(run.Exit, 0);
        // The output is compared as text, so the path is made absolute and gets its closing slash
        // here, ready for the file names appended below.
        const QString home = QDir(FHome.path()).absolutePath() + u'/';
        QVERIFY2(run.Out.contains("program folder: " + home), qPrintable(run.Out));
        QVERIFY2(run.Out.contains("NETSET_HOME"), qPrintable(run.Out));
        QVERIFY2(run.Out.contains(home + "DATA/data_NetSet.db"), qPrintable(run.Out));
        QVERIFY2(run.Out.contains(home + "report/print.fr3"), qPrintable(run.Out));
    }

    // The manual page and the bash completion know every verb and option the usage lists.
    void documentationCoversTheUsage()
    {
        const Run run = Start("netset-cli", {"--help"});
        QCOMPARE(run.Exit, 0);
        // Gives an empty string for a file that cannot be opened; the check after the two calls
        // then stops the test before every word is reported as missing.
        auto read = [](const char *name) {
            QFile f(QStringLiteral(NETSET_SOURCE_DIR "/dist/") + QLatin1String(name));
            return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
        };
        const QString page = read("netset-cli.1"), completion = read("netset-cli.bash");
        QVERIFY(!page.isEmpty() && !completion.isEmpty());
        QStringList words;
        // Takes an option whole, hyphens included: --tcp-parallel is one word. It is not tied to
        // the start of a line, so several options on one line are all found.
        static const QRegularExpression option(QStringLiteral("--[a-z][a-z-]*"));
        for (auto it = option.globalMatch(run.Out); it.hasNext();)
            words << it.next().captured();
        // With MultilineOption the ^ matches at each line, not only at the start of the text. Only
        // the first word after the program name is captured: a line "  netset-cli db init" gives
        // db.
        static const QRegularExpression verb(QStringLiteral("^  netset-cli ([a-z]+)"),
                                             QRegularExpression::MultilineOption);
        for (auto it = verb.globalMatch(run.Out); it.hasNext();)
            words << it.next().captured(1);
        // Verbs can share an option, and one check for each word is enough.
        words.removeDuplicates();
        // If the layout of the help changed so that the patterns no longer matched, the loop below
        // would have nothing to check and pass; this makes it fail instead.
        QVERIFY(words.size() > 20);
        for (const QString &word : words) {
            QString roff = word;
            // The manual page writes its hyphens escaped, so --tcp-parallel is looked for as
            // \-\-tcp\-parallel. The completion is searched for the plain word.
            roff.replace(u'-', QStringLiteral("\\-"));
            QVERIFY2(page.contains(roff), qPrintable(word + " is not in netset-cli(1)"));
            QVERIFY2(completion.contains(word), qPrintable(word + " is not completed"));
        }
    }

    // The window starts offscreen and closes itself as 退出 would.
    void windowQuitsAfter()
    {
        // Should the window stay open, Start kills it after its 20 seconds and returns -1.
        const Run run = Start("netset", {"--quit-after", "300"});
        QCOMPARE(run.Exit, 0);
    }
};

// The window belongs to a child process, so the test itself needs no GUI application.
QTEST_GUILESS_MAIN(TestProgramOptions)
#include "tst_program_options.moc"
