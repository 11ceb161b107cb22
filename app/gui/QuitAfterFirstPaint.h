#pragma once

#include <QObject>

class QWidget;

// Closes the window a while after its first paint, as 退出 would: smoke tests and the start-up
// benchmark measure up to what the technician first sees. Made after the window is shown. With
// NETSET_REPORT_FIRST_PAINT set, the moment the first picture is drawn goes to standard error
// ("first-paint-ns N", the steady clock in nanoseconds).
class QuitAfterFirstPaint : public QObject
{
public:
    QuitAfterFirstPaint(QWidget *window, int delayMs);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static void ReportFirstPaint();

    QWidget *FWindow;
    int FDelayMs;
};
