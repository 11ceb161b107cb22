#include "workflow/WidgetPrompts.h"

#include "database/untFrmAssignIP.h"
#include "link/untFrmTcpConnect.h"
#include "workflow/untFrmCommuniType.h"
#include "workflow/untRes.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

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

QString WidgetPrompts::AskOpenFileName(const QString &filter)
{
    return QFileDialog::getOpenFileName(FWindow, QString(), QString(), filter);
}

IPrompts::ImportChoice WidgetPrompts::AskImportMode()
{
    QMessageBox box(QMessageBox::Question, untRes::sAppTitle, untRes::sAsImportMode,
                    QMessageBox::NoButton, FWindow);
    QPushButton *merge = box.addButton(untRes::sAsMerge, QMessageBox::AcceptRole);
    QPushButton *replace = box.addButton(untRes::sAsReplace, QMessageBox::DestructiveRole);
    box.addButton(untRes::sBtnCancel, QMessageBox::RejectRole);
    box.setDefaultButton(merge);
    box.exec();
    if (box.clickedButton() == merge)
        return ImportChoice::Merge;
    if (box.clickedButton() == replace)
        return ImportChoice::Replace;
    return ImportChoice::Cancel;
}

bool WidgetPrompts::AskAddressAssignment(AddressAssignment *assignment)
{
    TFrmAssignIP dialog(FWindow);
    dialog.SetAssignment(*assignment);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    *assignment = dialog.Assignment();
    return true;
}
