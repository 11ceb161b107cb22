#include "workflow/WidgetPrompts.h"

#include "link/untFrmTcpConnect.h"
#include "workflow/BatchPreviewDialog.h"
#include "workflow/untFrmCommuniType.h"
#include "workflow/untRes.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QMessageBox>

void WidgetPrompts::ShowMessage(const QString &text, const QString &title)
{
    // The technician must be able to answer a box even in the middle of a network wait.
    const bool wasBusy = FBusy;
    SetBusy(false);
    QMessageBox box(QMessageBox::NoIcon, title.isEmpty() ? untRes::sAppTitle : title, text,
                    QMessageBox::Ok, FWindow);
    box.exec();
    SetBusy(wasBusy);
}

bool WidgetPrompts::AskYesNo(const QString &text, const QString &title)
{
    const bool wasBusy = FBusy;
    SetBusy(false);
    QMessageBox box(QMessageBox::Question, title.isEmpty() ? untRes::sAppTitle : title, text,
                    QMessageBox::Yes | QMessageBox::No, FWindow);
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    const bool yes = box.exec() == QMessageBox::Yes;
    SetBusy(wasBusy);
    return yes;
}

bool WidgetPrompts::ConfirmBatchPlan(const BatchPlan &plan)
{
    TBatchPreviewDialog dialog(plan, FWindow);
    return dialog.exec() == QDialog::Accepted;
}

bool WidgetPrompts::AskTcpTarget(QString *host, int *port)
{
    return ::AskTcpTarget(FWindow, host, port);
}

void WidgetPrompts::SetBusy(bool busy)
{
    if (busy == FBusy)
        return;
    FBusy = busy;
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

bool WidgetPrompts::AskCommType(int *choice, bool *nextNo)
{
    TFrmCommuniType dialog(FWindow);
    dialog.SetChoice(*choice);
    dialog.chkNextNo->setChecked(*nextNo);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    *choice = dialog.Choice();
    *nextNo = dialog.chkNextNo->isChecked();
    return true;
}

bool WidgetPrompts::ShowProgress(int n, int m, const QString &text)
{
    if (!FProgress) {
        FProgress = std::make_unique<QProgressDialog>(FWindow);
        FProgress->setWindowTitle(untRes::sAppTitle);
        FProgress->setCancelButtonText(untRes::sBtnCancel);
        FProgress->setWindowModality(Qt::WindowModal);
        FProgress->setMinimumDuration(0);
        FProgress->setAutoReset(false);
    }
    FProgress->setMaximum(m);
    FProgress->setLabelText(text);
    FProgress->setValue(n); // a modal progress dialog handles its events here
    return !FProgress->wasCanceled();
}

void WidgetPrompts::EndProgress()
{
    FProgress.reset();
}

QString WidgetPrompts::AskSaveFileName(const QString &filter)
{
    // No question before replacing a file: the export always writes the name it is given.
    return QFileDialog::getSaveFileName(FWindow, QString(), QString(), filter, nullptr,
                                        QFileDialog::DontConfirmOverwrite);
}
