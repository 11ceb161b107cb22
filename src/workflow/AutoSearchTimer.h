#pragma once

#include <QObject>

class QTimer;
class QWidget;

// The automatic search: tmr1 ticks every edt1 seconds while chkAutoSearch is checked.
class TAutoSearchTimer : public QObject
{
    Q_OBJECT
public:
    explicit TAutoSearchTimer(QObject *parent = nullptr);

    QTimer *Timer() const { return tmr1; }
    // The interval for the text of edt1, then the timer as checked says.
    void SetIntervalText(const QString &text, bool checked);
    void Update(bool checked);
    // A tick presses the search button only when it could take the focus.
    static bool MayPress(QWidget *button);

private:
    QTimer *tmr1;
    int FIntervalMs = 2000;
};
