#include "QuitAfterFirstPaint.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdio>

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
        // Queued: runs once the whole first picture is drawn, before what the window queued
        // for after it (this filter comes after the window's own, installed when it showed).
        QMetaObject::invokeMethod(
            this,
            [this] {
                ReportFirstPaint();
                QTimer::singleShot(FDelayMs, FWindow, &QWidget::close);
            },
            Qt::QueuedConnection);
    }
    return false;
}

void QuitAfterFirstPaint::ReportFirstPaint()
{
    if (!qEnvironmentVariableIsSet("NETSET_REPORT_FIRST_PAINT"))
        return;
    // The steady clock of the benchmark that started the program.
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    std::fprintf(
        stderr, "first-paint-ns %lld\n",
        static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
}
