#include "QuitAfterFirstPaint.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

QuitAfterFirstPaint::QuitAfterFirstPaint(QWidget *window, int delayMs)
    : QObject(window), FWindow(window), FDelayMs(delayMs)
{
    // Any widget of the window may be the first painted; the filter goes with that paint.
    qApp->installEventFilter(this);
}

bool QuitAfterFirstPaint::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Paint && watched->isWidgetType() &&
        static_cast<QWidget *>(watched)->window() == FWindow) {
        qApp->removeEventFilter(this);
        QTimer::singleShot(FDelayMs, FWindow, &QWidget::close);
    }
    return false;
}
