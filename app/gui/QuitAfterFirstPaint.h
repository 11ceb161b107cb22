#pragma once

#include <QObject>

class QWidget;

// Closes the window a while after its first paint, as 退出 would: smoke tests and the start-up
// benchmark measure up to what the technician first sees.
class QuitAfterFirstPaint : public QObject
{
public:
    QuitAfterFirstPaint(QWidget *window, int delayMs);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *FWindow;
    int FDelayMs;
};
