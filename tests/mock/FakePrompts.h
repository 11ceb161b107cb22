#pragma once

#include "workflow/BatchConfig.h"
#include "workflow/Prompts.h"

#include <QStringList>

#include <functional>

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
        return n != CancelAtStep;
    }
    void EndProgress() override { ++ProgressEnded; }
    QString AskSaveFileName(const QString &filter) override
    {
        Filters << filter;
        return SaveName;
    }
    QStringList Messages;
    QStringList Titles;
    // Runs while a message is "open", as a real box would run the event loop.
    std::function<void()> OnMessage;
    QList<BatchPlan> Plans; // every preview shown
    bool PlanOk = true;     // 确定
    QStringList Questions;
    bool Yes = false; // the answer to every yes/no question
    QStringList Progress;
    int CancelAtStep = 0;
    int ProgressEnded = 0;
    bool Confirm = true;
    QString Host = "192.168.0.160";
    int Port = 502;
    int Asked = 0;
    QStringList Filters;
    QString SaveName;
};
