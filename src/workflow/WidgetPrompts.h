#pragma once

#include "workflow/Prompts.h"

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

    void ShowMessage(const QString &text, const QString &title = QString()) override;
    bool AskYesNo(const QString &text, const QString &title = QString()) override;
    bool ConfirmBatchPlan(const BatchPlan &plan) override;
    bool AskTcpTarget(QString *host, int *port) override;
    void SetBusy(bool busy) override;
    bool AskCommType(int *choice, bool *nextNo) override;
    bool ShowProgress(int n, int m, const QString &text) override;
    void EndProgress() override;
    QString AskSaveFileName(const QString &filter) override;

private:
    QPointer<QWidget> FWindow;
    std::unique_ptr<QProgressDialog> FProgress;
    bool FBusy = false;
};
