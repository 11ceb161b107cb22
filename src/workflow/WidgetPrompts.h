#pragma once

#include "workflow/Prompts.h"

#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QWidget>

#include <memory>

// The prompts of the real window: message boxes and the two dialogs.
class WidgetPrompts : public IPrompts
{
public:
    // Boxes and dialogs are shown over window; it may be set after construction.
    void SetWindow(QWidget *window) { FWindow = window; }

    // The icon of a message box for text.
    static QMessageBox::Icon MessageIcon(const QString &text);
    // The status bar's first pane, where ShowStatus writes.
    void SetStatusPane(QLabel *pane) { FStatusPane = pane; }

    void ShowMessage(const QString &text, const QString &title = QString()) override;
    bool AskYesNo(const QString &text, const QString &title = QString()) override;
    void ShowAbout(const QString &title, const QString &text) override;
    bool ConfirmBatchPlan(const BatchPlan &plan) override;
    void ShowStatus(const QString &text) override;
    bool AskTcpTarget(QString *host, int *port) override;
    void SetBusy(bool busy) override;
    bool AskCommType(int *choice, bool *nextNo) override;
    bool ShowProgress(int n, int m, const QString &text) override;
    void EndProgress() override;
    QString AskSaveFileName(const QString &filter) override;
    QString AskOpenFileName(const QString &filter) override;
    ImportChoice AskImportMode() override;
    bool AskAddressAssignment(AddressAssignment *assignment) override;

private:
    QPointer<QWidget> FWindow;
    QPointer<QLabel> FStatusPane;
    std::unique_ptr<QProgressDialog> FProgress;
    bool FBusy = false;
};
