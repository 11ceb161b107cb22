#pragma once

#include "database/AutoSetAssign.h"
#include "workflow/BatchConfig.h"
#include "workflow/Prompts.h"

#include <QStringList>

#include <functional>
#include <optional>

// Answers every question the way a test set it up, and records what was shown.
class FakePrompts : public IPrompts
{
public:
    void ShowMessage(const QString &text, const QString &title = QString()) override
    {
        Messages << text;
        Titles << title;
        if (OnMessage)
            OnMessage();
    }
    bool AskYesNo(const QString &text, const QString & = QString()) override
    {
        Questions << text;
        return Yes;
    }
    bool ConfirmBatchPlan(const BatchPlan &plan) override
    {
        Plans << plan;
        return PlanOk;
    }
    void ShowStatus(const QString &text) override { Statuses << text; }
    bool AskTcpTarget(QString *host, int *port) override
    {
        ++Asked;
        if (!Confirm)
            return false;
        *host = Host;
        *port = Port;
        return true;
    }
    bool ShowProgress(int n, int m, const QString &text) override
    {
        Progress << QString("%1/%2 %3").arg(n).arg(m).arg(text);
        if (n == CancelAtStep && OnCancel)
            OnCancel();
        return n != CancelAtStep;
    }
    void EndProgress() override { ++ProgressEnded; }
    QString AskSaveFileName(const QString &filter) override
    {
        Filters << filter;
        return SaveName;
    }
    QString AskOpenFileName(const QString &filter) override
    {
        Filters << filter;
        return OpenName;
    }
    ImportChoice AskImportMode() override
    {
        ++ImportAsked;
        return Import;
    }
    bool AskAddressAssignment(AddressAssignment *assignment) override
    {
        ++AssignAsked;
        if (!Assignment)
            return false;
        *assignment = *Assignment;
        return true;
    }
    QStringList Messages;
    QStringList Statuses;
    QStringList Titles;
    // Runs while a message is "open", as a real box would run the event loop.
    std::function<void()> OnMessage;
    QList<BatchPlan> Plans; // every preview shown
    bool PlanOk = true;     // 确定
    QStringList Questions;
    bool Yes = false; // the answer to every yes/no question
    QStringList Progress;
    int CancelAtStep = -1;          // never
    std::function<void()> OnCancel; // when ShowProgress answers 取消
    int ProgressEnded = 0;
    bool Confirm = true;
    QString Host = "192.168.0.160";
    int Port = 502;
    int Asked = 0;
    QStringList Filters;
    QString SaveName;
    QString OpenName;
    ImportChoice Import = ImportChoice::Cancel;
    int ImportAsked = 0;
    // Unset: the 分配 IP dialog is cancelled.
    std::optional<AddressAssignment> Assignment;
    int AssignAsked = 0;
};
