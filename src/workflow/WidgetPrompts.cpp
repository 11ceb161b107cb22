/*
 * Puts messages, questions and progress before the technician as Qt boxes and dialogs over one
 * window, and hands the answers back as plain values. The boxes and dialogs run their own event
 * loop until they are closed, so timers and other handlers can run before such a call returns.
 * ShowMessage and AskYesNo share the busy flag with SetBusy: they lift the wait cursor while their
 * box is open and put it back afterwards. The progress dialog is kept between calls, from the
 * first ShowProgress until EndProgress.
 */
#include "workflow/WidgetPrompts.h"

#include "database/untFrmAssignIP.h"
#include "link/untFrmTcpConnect.h"
#include "workflow/BatchPreviewDialog.h"
#include "workflow/untFrmCommuniType.h"
#include "workflow/untRes.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

void WidgetPrompts::ShowStatus(const QString &text)
{
    // The pane is null before SetStatusPane and again once the label is destroyed; the text is
    // then dropped.
    if (FStatusPane)
        FStatusPane->setText(text);
}

QMessageBox::Icon WidgetPrompts::MessageIcon(const QString &text)
{
    // The messages carry no kind of their own: what was done ("已…") reads as information, failures
    // of the tool or the network as errors, the rest (what the technician must correct) as
    // warnings.
    const QString plain = text.trimmed();
    // The tests run in order and the first match wins. Trimming comes first so that a leading
    // space or line break does not hide the prefix.
    if (plain.startsWith(u'已'))
        return QMessageBox::Information;
    // Compared as prefixes, so a message that goes on with details after the fixed text still
    // counts as an error.
    for (const QString &error : {QString(untRes::sCommFailed), QString(untRes::sConnectFailed),
                                 QString(untRes::sPortInUse)})
        if (plain.startsWith(error))
            return QMessageBox::Critical;
    if (plain.startsWith(QStringLiteral("无法")) || plain.startsWith(QStringLiteral("Cannot")) ||
        plain.startsWith(QStringLiteral("Could not")))
        return QMessageBox::Critical;
    return QMessageBox::Warning;
}

void WidgetPrompts::ShowMessage(const QString &text, const QString &title)
{
    // The technician must be able to answer a box even in the middle of a network wait.
    const bool wasBusy = FBusy;
    SetBusy(false);
    // The width set below is measured from this caption: one 200 pixels wide gives a label of at
    // least 280.
    const QString caption = title.isEmpty() ? QString(untRes::sAppTitle) : title;
    QMessageBox box(MessageIcon(text), caption, text, QMessageBox::Ok, FWindow);
    // A box is as wide as its title, which the window manager would otherwise cut.
    box.setStyleSheet(QStringLiteral("QLabel#qt_msgbox_label { min-width: %1px; }")
                          .arg(box.fontMetrics().horizontalAdvance(caption) + 80));
    box.exec();
    // Turns the wait cursor on again only if it was on before the box.
    SetBusy(wasBusy);
}

void WidgetPrompts::ShowAbout(const QString &title, const QString &text)
{
    // Shows the application's icon.
    QMessageBox::about(FWindow, title, text);
}

bool WidgetPrompts::AskYesNo(const QString &text, const QString &title)
{
    const bool wasBusy = FBusy;
    SetBusy(false);
    QMessageBox box(QMessageBox::Question, title.isEmpty() ? untRes::sAppTitle : title, text,
                    QMessageBox::Yes | QMessageBox::No, FWindow);
    // Enter, Escape and closing the box all answer No, so Yes takes a deliberate choice.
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
    // The leading :: selects the free function; without it the name would resolve to this method,
    // which takes no window.
    return ::AskTcpTarget(FWindow, host, port);
}

void WidgetPrompts::SetBusy(bool busy)
{
    // Qt stacks override cursors, so each one set needs one restore. With this test, two calls
    // with true followed by one with false still bring the normal cursor back.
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
    // Both arguments are input and output: they preset the dialog and are overwritten only when it
    // is accepted.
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
    // Built at the first step of a run and reused for the later ones, so a cancellation stays
    // visible to them.
    if (!FProgress) {
        FProgress = std::make_unique<QProgressDialog>(FWindow);
        FProgress->setWindowTitle(untRes::sAppTitle);
        FProgress->setCancelButtonText(untRes::sBtnCancel);
        FProgress->setWindowModality(Qt::WindowModal);
        // Shows the dialog at once instead of after Qt's default delay.
        FProgress->setMinimumDuration(0);
        // Otherwise reaching n == m would reset and hide the dialog; here it stays until
        // EndProgress.
        FProgress->setAutoReset(false);
    }
    FProgress->setMaximum(m);
    FProgress->setLabelText(text);
    FProgress->setValue(n); // a modal progress dialog handles its events here
    // False once the technician has cancelled. The caller has to stop its work and call
    // EndProgress itself.
    return !FProgress->wasCanceled();
}

void WidgetPrompts::EndProgress()
{
    // Also discards the cancelled state, so the next run starts afresh. Does nothing when no
    // progress was shown.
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
    // Returns an empty string when the technician cancels.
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
    // The buttons are compared by pointer, because the result of exec() has no defined meaning for
    // buttons with custom texts.
    if (box.clickedButton() == merge)
        return ImportChoice::Merge;
    if (box.clickedButton() == replace)
        return ImportChoice::Replace;
    // The cancel button, Escape and closing the box all end here, so nothing is imported by
    // default.
    return ImportChoice::Cancel;
}

bool WidgetPrompts::AskAddressAssignment(AddressAssignment *assignment)
{
    TFrmAssignIP dialog(FWindow);
    // The dialog starts from the caller's assignment, which is left unchanged unless the dialog is
    // accepted.
    dialog.SetAssignment(*assignment);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    *assignment = dialog.Assignment();
    return true;
}
