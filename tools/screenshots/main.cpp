// netset-screenshots: the window as the program composes it, driven through a search, a label
// print and its other windows, each grabbed into DIR/*.png for the documentation. Run it through
// scripts/screenshots, which gives it simulated devices on loopback and a program folder.
#include "database/QueuedDeviceStore.h"
#include "database/untAutoSetting.h"
#include "database/untDM.h"
#include "labels/LabelDesigner.h"
#include "labels/LabelReport.h"
#include "labels/PdfLabelPrinter.h"
#include "labels/untfrmPrintReport.h"
#include "link/TcpLink.h"
#include "workflow/AppSettings.h"
#include "workflow/ApplicationIcon.h"
#include "workflow/Translations.h"
#include "workflow/UdpTransport.h"
#include "workflow/Unt_Netset.h"
#include "workflow/WidgetPrompts.h"
#include "workflow/WriterMode.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTreeView>

#include <cstdio>

namespace {

// Nothing may wait for an answer: messages go to the terminal, questions are answered no.
class UnattendedPrompts : public WidgetPrompts
{
public:
    void ShowMessage(const QString &text, const QString &) override
    {
        std::fprintf(stderr, "netset-screenshots: message: %s\n", qPrintable(text));
    }
    bool AskYesNo(const QString &text, const QString &) override
    {
        std::fprintf(stderr, "netset-screenshots: question answered no: %s\n", qPrintable(text));
        return false;
    }
};

void Wait(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

bool Grab(QWidget *w, const QString &file)
{
    w->show();
    w->raise();
    Wait(300);
    const bool ok = w->grab().save(file);
    std::fprintf(stderr, "netset-screenshots: %s %s\n", ok ? "wrote" : "could not write",
                 qPrintable(file));
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (app.arguments().size() < 2 || app.arguments().at(1).startsWith(u'-')) {
        std::fputs("Usage: netset-screenshots DIR [--lang LANG]\n", stderr);
        return 64;
    }
    const QDir out(app.arguments().at(1));
    app.setWindowIcon(ApplicationIcon());
    Translations translations;
    translations.Install(Translations::ChooseLanguage(app.arguments()));
    AppSettings::Read().ApplyCodePage();

    const DatabaseSettings database = ReadDatabaseSettings();
    TDM dm(database);
    QueuedDeviceStore store(database);
    // Labels go into a PDF nobody keeps; the print log is real.
    QTemporaryDir scratch;
    PdfLabelPrinter printer(scratch.filePath(QStringLiteral("labels.pdf")), 300);
    LabelReport report(&printer);
    UnattendedPrompts prompts;
    UdpSender sender(TransportSettings::Read());
    QtTcpClient tcpClient;
    SystemClock clock;
    Tfrm_NetsetMain window({.Prompts = prompts,
                            .Sender = sender,
                            .TcpClient = tcpClient,
                            .Clock = clock,
                            .DM = &dm,
                            .Report = &report,
                            .Store = &store,
                            .Cards = &sender});
    prompts.SetWindow(&window);
    prompts.SetStatusPane(window.findChild<QLabel *>(QStringLiteral("RzStatusPane1")));
    window.show();
    // Wide enough for every column of the list, as on a 1366×768 screen.
    window.resize(1300, 720);
    Wait(300);

    bool ok = true;
    // Main window: a search, its replies, the first device in the editor.
    window.findChild<QPushButton *>(QStringLiteral("btnDevQry"))->click();
    Wait(2500);
    auto *list = window.findChild<QTreeView *>(QStringLiteral("RzListView1"));
    if (list->model()->rowCount() == 0) {
        std::fputs("netset-screenshots: the search found no devices\n", stderr);
        return 1;
    }
    list->selectionModel()->select(list->model()->index(0, 0),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    list->setCurrentIndex(list->model()->index(0, 0));
    window.FillEditor();
    ok &= Grab(&window, out.filePath(QStringLiteral("main-window.png")));

    // Print the labels, so the print records window has rows (logged on the database thread).
    window.PrintLabels(false);
    Wait(1500);

    // The batch data window holds the enrolled devices; a few of them enabled.
    {
        TfrmAutoSetting batch(dm, prompts, &window);
        batch.setModal(false);
        batch.show();
        Wait(300);
        for (int row = 0; row < 3 && row < batch.dbgrd->model()->rowCount(); ++row) {
            const QModelIndex cell =
                batch.dbgrd->model()->index(row, batch.FieldColumn(QStringLiteral("IsSet")));
            batch.dbgrdCellClick(cell);
        }
        batch.dbgrd->setCurrentIndex(
            batch.dbgrd->model()->index(0, batch.FieldColumn(QStringLiteral("DevName"))));
        ok &= Grab(&batch, out.filePath(QStringLiteral("batch-data.png")));
    }

    {
        LabelReport design;
        if (!design.LoadFromFile(window.ReportPath())) {
            std::fprintf(stderr, "netset-screenshots: no template %s\n",
                         qPrintable(window.ReportPath()));
            return 1;
        }
        LabelDesignerDialog designer(design, &window);
        designer.setModal(false);
        const QList<LabelObject> objects = design.Template().Objects();
        if (!objects.isEmpty())
            designer.Canvas()->Select(objects.first());
        ok &= Grab(&designer, out.filePath(QStringLiteral("label-designer.png")));
    }

    {
        TfrmPrintReport records(dm, prompts, clock, &window);
        records.setModal(false);
        records.show();
        Wait(300);
        records.btnQryClick();
        ok &= Grab(&records, out.filePath(QStringLiteral("print-records.png")));
    }
    return ok ? 0 : 1;
}
