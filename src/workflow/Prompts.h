#pragma once

#include <QString>

struct BatchPlan;
struct AddressAssignment;

// Everything that asks the technician something or tells them something goes through here, so
// tests and the command-line tool answer without a screen.
class IPrompts
{
public:
    virtual ~IPrompts() = default;

    // A plain message box with one OK button; an empty title means the application's name.
    virtual void ShowMessage(const QString &text, const QString &title = QString()) = 0;

    // A question with 是 and 否, 否 the default; true for 是. Without a screen to ask on, 否.
    virtual bool AskYesNo(const QString & /*text*/, const QString & /*title*/ = QString())
    {
        return false;
    }

    // The preview of a batch run: true (确定) runs exactly this plan, false (取消) sends nothing.
    virtual bool ConfirmBatchPlan(const BatchPlan & /*plan*/) { return true; }
    // The About box (帮助 → 关于).
    virtual void ShowAbout(const QString &title, const QString &text) { ShowMessage(text, title); }
    // What just happened, in a line the technician need not answer (the window's status bar).
    virtual void ShowStatus(const QString & /*text*/) {}

    // The TCP target dialog: false when it was not confirmed.
    virtual bool AskTcpTarget(QString *host, int *port) = 0;

    // The window is blocked by a network wait: show that it is busy.
    virtual void SetBusy(bool) {}

    // Progress of a long run (device n of m); false when the technician asked to stop. The
    // window shows it modally; EndProgress closes it.
    virtual bool ShowProgress(int /*n*/, int /*m*/, const QString & /*text*/) { return true; }
    virtual void EndProgress() {}

    // The communication type dialog, shown with *choice (0 UDP, 1 TCP/IP, else UDP) and *nextNo
    // pre-set; true when it ended with OK, with the technician's choice in both.
    virtual bool AskCommType(int * /*choice*/, bool * /*nextNo*/) { return false; }

    // The save dialog with a Qt filter ("Excel文件(*.xls)"); the chosen file, or empty when it was
    // cancelled.
    virtual QString AskSaveFileName(const QString & /*filter*/) { return QString(); }
    // The open dialog with a Qt filter; the chosen file, or empty when it was cancelled.
    virtual QString AskOpenFileName(const QString & /*filter*/) { return QString(); }

    // How an imported table meets the rows there: merge into them or replace them.
    enum class ImportChoice
    {
        Cancel,
        Merge,
        Replace,
    };
    virtual ImportChoice AskImportMode() { return ImportChoice::Cancel; }

    // The 分配 IP dialog, shown with *assignment pre-set; true when it ended with OK.
    virtual bool AskAddressAssignment(AddressAssignment * /*assignment*/) { return false; }
};
