/*
 * Checks how the language is chosen, that windows read Chinese or English accordingly, and that
 * the English translation file covers the text table. The free functions gather the evidence: one
 * reads the .ts file, one pulls string literals out of the table's source, one walks a window's
 * widgets for leftover Chinese. Tests that look at windows install a Translations object first and
 * build the windows after it. The setting reaches the program through NETSET_HOME, an environment
 * variable the whole process shares, so whatever sets it must also clear it before the next test.
 */
#include "FakeClock.h"
#include "FakePrompts.h"
#include "FakeSender.h"
#include "FakeTcpClient.h"
#include "database/untAutoSetting.h"
#include "database/untDM.h"
#include "labels/LabelDesigner.h"
#include "labels/LabelReport.h"
#include "labels/untfrmPrintReport.h"
#include "link/TcpLink.h"
#include "link/Unt_NetType.h"
#include "workflow/Translations.h"
#include "workflow/Unt_Netset.h"
#include "workflow/untFrmCommuniType.h"
#include "workflow/untRes.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

namespace {

// One message of a .ts file. Source is the text as it stands in the code and, together with
// Context, the key a translation is found by.
struct TsEntry
{
    QString Context;
    QString Source;
    QString Translation;
    QString Type; // "unfinished", "vanished", "obsolete" or empty
};

// Relies on the order of elements in a .ts file: a context's name comes before its messages, and a
// source before its translation. An entry is therefore appended at the source and completed at the
// translation that follows. A file that cannot be opened or parsed gives an empty list, never a
// partial one, so a caller must check for empty before it trusts a loop over the entries.
QList<TsEntry> ReadTs(const QString &path)
{
    QList<TsEntry> entries;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return entries;
    QXmlStreamReader xml(&file);
    QString context;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (xml.name() == QLatin1String("source")) {
            entries.append({context, xml.readElementText(), {}, {}});
        } else if (xml.name() == QLatin1String("translation") && !entries.isEmpty()) {
            entries.last().Type = xml.attributes().value(QLatin1String("type")).toString();
            // readElementText accepts plain text only. A child element, such as the numerusform of
            // a plural message, is an error to the reader and so empties the whole result.
            entries.last().Translation = xml.readElementText();
        }
    }
    return xml.hasError() ? QList<TsEntry>{} : entries;
}

// Every string literal of the table's source that holds a letter: what a technician reads.
// Numbers and addresses (default field values, baud rates) are not translated.
QSet<QString> TableLiterals()
{
    QSet<QString> texts;
    QFile file(NETSET_SOURCE_DIR "/src/workflow/untRes.cpp");
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return texts;
    // A backslash is consumed together with the character after it, so an escaped quote does not
    // end the literal: "say \"x\"" is captured whole, without its outer quotes.
    const QRegularExpression literal(QStringLiteral(R"re("((?:[^"\\]|\\.)*)")re"));
    const QRegularExpression letter(
        QStringLiteral("[A-Za-z\\x{3000}-\\x{9FFF}\\x{FF00}-\\x{FFEF}]"));
    for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        // Preprocessor lines are skipped because the quoted file name of an #include would pass
        // for a text.
        if (line.startsWith(u'#'))
            continue;
        for (const auto &m : literal.globalMatch(line)) {
            QString text = m.captured(1);
            // The .ts reader returns real characters, while the source holds escapes. Both sides
            // must be in the same form before they can be compared.
            text.replace(QLatin1String("\\\""), QLatin1String("\""));
            text.replace(QLatin1String("\\\\"), QLatin1String("\\"));
            text.replace(QLatin1String("\\n"), QLatin1String("\n"));
            text.replace(QLatin1String("\\r"), QLatin1String("\r"));
            if (text != QLatin1String(TableText::kContext) && text.contains(letter))
                texts.insert(text);
        }
    }
    return texts;
}

// The texts of a window that hold Chinese: captions, titles, items, tooltips, column headers.
QStringList ChineseTexts(QWidget *root)
{
    // Besides the ideographs the ranges take in CJK punctuation and full-width forms, so an
    // English text that kept a "！" or "：" is reported too.
    const QRegularExpression chinese(QStringLiteral("[\\x{3000}-\\x{9FFF}\\x{FF00}-\\x{FFEF}]"));
    QStringList found;
    // Each finding carries the object name and class, as in "btnOk(QPushButton): 确定", so that a
    // failure message leads straight to the widget.
    auto check = [&](const QObject *o, const QString &text) {
        if (text.contains(chinese))
            found << o->objectName() + u'(' + QLatin1String(o->metaObject()->className()) +
                         QStringLiteral("): ") + text;
    };
    // findChildren goes down the whole tree but leaves out the root, whose own title and tooltip
    // count as well.
    QList<QWidget *> widgets = root->findChildren<QWidget *>();
    widgets.prepend(root);
    for (QWidget *w : widgets) {
        check(w, w->windowTitle());
        check(w, w->toolTip());
        if (auto *l = qobject_cast<QLabel *>(w))
            check(l, l->text());
        if (auto *b = qobject_cast<QAbstractButton *>(w))
            check(b, b->text());
        if (auto *g = qobject_cast<QGroupBox *>(w))
            check(g, g->title());
        if (auto *e = qobject_cast<QLineEdit *>(w))
            check(e, e->placeholderText());
        if (auto *c = qobject_cast<QComboBox *>(w))
            for (int i = 0; i < c->count(); ++i)
                check(c, c->itemText(i));
        if (auto *m = qobject_cast<QMenu *>(w))
            check(m, m->title());
        // Menus are widgets too, so their entries are reached here through the actions of each
        // QMenu.
        for (QAction *a : w->actions()) {
            check(a, a->text());
            check(a, a->toolTip());
        }
        // Only the column headers are read. Cell contents are data and may rightly hold Chinese.
        if (auto *v = qobject_cast<QAbstractItemView *>(w); v && v->model())
            for (int c = 0; c < v->model()->columnCount(); ++c)
                check(v, v->model()->headerData(c, Qt::Horizontal).toString());
    }
    return found;
}

// A program folder whose NetSet.ini chooses English.
struct EnglishHome
{
    QTemporaryDir Dir;
    EnglishHome()
    {
        QFile ini(Dir.filePath("NetSet.ini"));
        if (ini.open(QIODevice::WriteOnly))
            ini.write("[APPSet]\r\nLanguage=en\r\n");
        // Closing writes the buffered text out, so the setting is on disk before anyone reads it.
        ini.close();
        // QFile::copy does not create folders, so DATA has to exist first.
        QDir(Dir.path()).mkpath("DATA");
        QFile::copy(NETSET_BUILD_DIR "/DATA/data_NetSet.db", Dir.filePath("DATA/data_NetSet.db"));
        // A copy takes over the permissions of its source. Setting them here makes the database
        // writable even when the build's file is read-only.
        QFile::setPermissions(Dir.filePath("DATA/data_NetSet.db"),
                              QFile::ReadOwner | QFile::WriteOwner);
        qputenv("NETSET_HOME", Dir.path().toLocal8Bit());
    }
    ~EnglishHome() { qunsetenv("NETSET_HOME"); }
};

} // namespace

class TestTranslations : public QObject
{
    Q_OBJECT
private slots:
    // The rows fix the order of precedence: a --lang option with a value beats the setting, and
    // the setting beats the default "zh".
    void languageChoice_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("language");
        QTest::newRow("default") << QStringList{"netset"} << ""
                                 << "zh";
        QTest::newRow("setting") << QStringList{"netset"} << "en"
                                 << "en";
        // The setting is trimmed and compared without regard to case: " EN " gives "en".
        QTest::newRow("setting in capitals") << QStringList{"netset"} << " EN "
                                             << "en";
        // A language the program does not know falls back to Chinese instead of being passed on.
        QTest::newRow("unknown setting") << QStringList{"netset"} << "fr"
                                         << "zh";
        QTest::newRow("option over setting") << QStringList{"netset", "--lang", "en"} << "zh"
                                             << "en";
        QTest::newRow("option with =") << QStringList{"netset", "--lang=zh"} << "en"
                                       << "zh";
        // A --lang with nothing after it counts as not given, so the setting "en" decides.
        QTest::newRow("option without value") << QStringList{"netset", "--lang"} << "en"
                                              << "en";
    }
    void languageChoice()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, setting);
        QFETCH(QString, language);
        QCOMPARE(Translations::ChooseLanguage(arguments, setting), language);
    }

    // By default Qt's own dialogs speak Chinese like ours.
    void chineseStandardButtons()
    {
        Translations translations;
        // Install comes before the message boxes because Qt picks the texts of standard buttons
        // when it creates them.
        QVERIFY(translations.Install("zh"));
        QMessageBox box(QMessageBox::Information, untRes::sAppTitle, "x",
                        QMessageBox::Ok | QMessageBox::Cancel);
        QCOMPARE(box.button(QMessageBox::Ok)->text(), QString("确定"));
        QCOMPARE(box.button(QMessageBox::Cancel)->text(), QString("取消"));
        // The questions (the designer's "保存对报表的修改吗？", a taken address) answer 是/否.
        QMessageBox question(QMessageBox::Question, untRes::sAppTitle, "x",
                             QMessageBox::Yes | QMessageBox::No);
        // Only the first character is compared, since Qt's Chinese text may carry a mnemonic after
        // it, as in "是(&Y)".
        QVERIFY2(question.button(QMessageBox::Yes)->text().startsWith(u'是'),
                 qPrintable(question.button(QMessageBox::Yes)->text()));
        QVERIFY2(question.button(QMessageBox::No)->text().startsWith(u'否'),
                 qPrintable(question.button(QMessageBox::No)->text()));
        QCOMPARE(QString(untRes::sBtnDevQry), QString("搜索设备"));
        QCOMPARE(StateText(csSuccess), QString("成功"));
        // Dates read the same on a system whose locale is C or English.
        QCOMPARE(QLocale().toString(QDate(2026, 12, 20), QLocale::ShortFormat),
                 QString("2026/12/20"));
    }

    // [APPSet] Language=en in NetSet.ini: our texts in English, Qt's own in English.
    void englishFromSetting()
    {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QFile ini(home.filePath("NetSet.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[APPSet]\r\nLanguage=en\r\n");
        ini.close();
        qputenv("NETSET_HOME", home.path().toLocal8Bit());
        const QString language = Translations::ChooseLanguage({"netset"});
        // Cleared before the comparison: a failing QCOMPARE leaves the function at once and would
        // let the variable leak into the following tests.
        qunsetenv("NETSET_HOME");
        QCOMPARE(language, QString("en"));

        Translations translations;
        QVERIFY(translations.Install(language));
        TFrmCommuniType dialog;
        QCOMPARE(dialog.windowTitle(), QString("Communication type"));
        QCOMPARE(dialog.chkNextNo->text(), QString("Do not ask at start-up"));
        QCOMPARE(dialog.btnOk->text(), QString("OK"));
        QCOMPARE(dialog.btnCancel->text(), QString("Cancel"));
        QCOMPARE(QStringList(untRes::sListColumns),
                 (QStringList{"Device name", "MAC address", "IP address", "Device ID", "State",
                              "Network card"}));
        QCOMPARE(untRes::sAsBadPort.arg("99999"),
                 QString("'99999' is not a valid port number (0-65535)"));
        QCOMPARE(QString(untRes::sStatusVersion), QString("Version 2.9.6"));
        QCOMPARE(StateText(csCommFailed), QString("Communication failed"));
        QString shown;
        QtTcpClient client;
        // The link reports through this callback, so the text a user would be shown lands in a
        // variable instead of a dialog.
        TcpLink link(client, [&](const QString &text) { shown = text; });
        QVERIFY(!link.OpenTcpLink("", true, 502)); // fails before any socket is made
        QCOMPARE(shown, QString("Connection failed, check the IP address and port!"));
        QMessageBox box(QMessageBox::Information, untRes::sAppTitle, "x", QMessageBox::Ok);
        QCOMPARE(box.button(QMessageBox::Ok)->text(), QString("OK"));
    }

    // Under Language=en every window reads English: no Chinese caption, item, header or tooltip
    // is left in the main window, the batch data window, the print records window or the
    // label designer.
    void windowsInEnglish()
    {
        EnglishHome home;
        Translations translations;
        QVERIFY(translations.Install(Translations::ChooseLanguage({"netset"})));
        FakePrompts prompts;
        FakeSender sender;
        FakeTcpClient tcp;
        FakeClock clock{QDateTime(QDate(2024, 5, 6), QTime(10, 11, 12))};
        TDM dm(ReadDatabaseSettings());
        Tfrm_NetsetMain w({.Prompts = prompts,
                           .Sender = sender,
                           .TcpClient = tcp,
                           .Clock = clock,
                           .ListenPort = quint16(0),
                           .LoadLabelTemplate = [] { return true; },
                           .DM = &dm});
        w.show();
        // Start-up must raise no message. The checks of Messages.value(0) below also depend on it,
        // as they expect the About text to be the first one recorded.
        QVERIFY2(prompts.Messages.isEmpty(), qPrintable(prompts.Messages.join('\n')));
        QCOMPARE(w.windowTitle(), QString("Network Parameter Configuration Tool"));
        QCOMPARE(w.findChild<QPushButton *>("btnDevQry")->text(), QString("Search devices"));
        QCOMPARE(w.findChild<QGroupBox *>("grpSingle")->title(), QString("Parameters"));
        QCOMPARE(w.menuBar()->actions().first()->text(), QString("System"));
        QStringList chinese = ChineseTexts(&w);
        // Both option panels: single and batch.
        w.SetSetOptionsIndex(1);
        // The handler is called directly after the index is set, so that the batch panel is in
        // place before the second scan.
        w.rgSetOptionsClick();
        chinese << ChineseTexts(&w);
        w.findChild<QAction *>("mniAbout")->trigger();
        // value(0) gives an empty string when nothing was recorded, so a missing About message
        // fails the check instead of reading past the list.
        QVERIFY(prompts.Messages.value(0).startsWith("Network Parameter Configuration Tool\n"));
        if (prompts.Messages.value(0).contains(QRegularExpression("[\\x{4E00}-\\x{9FFF}]")))
            chinese << prompts.Titles.value(0) + ": " + prompts.Messages.value(0);

        TfrmAutoSetting batch(dm, prompts);
        batch.show();
        chinese << ChineseTexts(&batch);
        TfrmPrintReport records(dm, prompts, clock);
        records.show();
        chinese << ChineseTexts(&records);
        LabelReport report;
        QVERIFY(report.LoadFromFile(NETSET_BUILD_DIR "/report/print.fr3"));
        LabelDesignerDialog designer(report);
        designer.show();
        chinese << ChineseTexts(&designer);
        auto *form = designer.findChild<QFormLayout *>();
        QVERIFY(form);
        QCOMPARE(qobject_cast<QLabel *>(form->itemAt(0, QFormLayout::LabelRole)->widget())->text(),
                 QString("Name"));
        // Findings from all the windows are collected and checked once at the end, so one run
        // names every leftover instead of stopping at the first window.
        QVERIFY2(chinese.isEmpty(), qPrintable(chinese.join('\n')));
    }

    // The English translation is complete: every text of the table and every state is there,
    // finished, and nothing stale is kept.
    void englishTranslationComplete()
    {
        const QList<TsEntry> entries = ReadTs(NETSET_SOURCE_DIR "/translations/netset_en.ts");
        // ReadTs returns an empty list on failure, with which the loop below would pass without
        // checking anything.
        QVERIFY(!entries.isEmpty());
        QSet<QString> table;
        QSet<QString> states;
        for (const TsEntry &e : entries) {
            // A finished message has no type at all. Any type marks it as still to be translated
            // or as no longer found in the code, and either fails here, in whatever context it
            // stands.
            QVERIFY2(e.Type.isEmpty(), qPrintable(e.Type + ": " + e.Source));
            QVERIFY2(!e.Translation.isEmpty(), qPrintable(e.Source));
            if (e.Context == QLatin1String(TableText::kContext))
                table.insert(e.Source);
            else if (e.Context == QLatin1String("DeviceState"))
                states.insert(e.Source);
        }
        const QSet<QString> literals = TableLiterals();
        // Guards against a source file that could not be read or a pattern that stopped matching.
        // Either would leave few or no literals, and the loop after it would prove nothing.
        QVERIFY(literals.size() > 80);
        for (const QString &text : literals)
            QVERIFY2(table.contains(text), qPrintable("not in netset_en.ts: " + text));
        // Tries every value a byte can hold, so a newly added state is covered without touching
        // this test. Codes without a text return an empty string and are passed over.
        for (int state = 0; state < 256; ++state)
            if (!StateText(state).isEmpty())
                QVERIFY2(states.contains(StateText(state)), qPrintable(StateText(state)));
    }
};

// The windows need a QApplication, which this macro creates in a widgets build. The moc file is
// included after it because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestTranslations)
#include "tst_translations.moc"
