#include "workflow/AutoSearchTimer.h"

#include "workflow/StartupSettings.h"
#include "workflow/WidgetNaming.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

TAutoSearchTimer::TAutoSearchTimer(QObject *parent)
    : QObject(parent), tmr1(Named(new QTimer(this), "tmr1"))
{
    tmr1->setInterval(FIntervalMs);
}

void TAutoSearchTimer::SetIntervalText(const QString &text, bool checked)
{
    FIntervalMs = AutoSearchIntervalMs(text);
    Update(checked);
}

void TAutoSearchTimer::Update(bool checked)
{
    // A QTimer of 0 ms would fire continuously; the interval 0 means no ticks.
    if (FIntervalMs > 0)
        tmr1->setInterval(FIntervalMs);
    if (checked && FIntervalMs > 0)
        tmr1->start();
    else
        tmr1->stop();
}

bool TAutoSearchTimer::MayPress(QWidget *button)
{
    // A running search has disabled the button, and a modal window (a message box, a dialog, the
    // batch progress) keeps input from the main window.
    for (QWidget *w = button; w; w = w->parentWidget())
        if (!w->isVisible() || !w->isEnabled())
            return false;
    return !QApplication::activeModalWidget();
}
