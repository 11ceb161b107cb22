#pragma once

#include <QObject>

#include <functional>

class QWidget;

// Runs a call from the event loop once any widget of a window has painted for the first time:
// start-up work the first picture does not need waits until the window shows.
class AfterFirstPaint : public QObject
{
public:
    static void Run(QWidget *window, std::function<void()> call);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    AfterFirstPaint(QWidget *window, std::function<void()> call);
    QWidget *FWindow;
    std::function<void()> FCall;
};
