#include "workflow/AfterFirstPaint.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

void AfterFirstPaint::Run(QWidget *window, std::function<void()> call)
{
    new AfterFirstPaint(window, std::move(call));
}

AfterFirstPaint::AfterFirstPaint(QWidget *window, std::function<void()> call)
    : QObject(window), FWindow(window), FCall(std::move(call))
{
    // The window itself need not be the first of its widgets to paint.
    qApp->installEventFilter(this);
}

bool AfterFirstPaint::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Paint && watched->isWidgetType() &&
        static_cast<QWidget *>(watched)->window() == FWindow) {
        qApp->removeEventFilter(this);
        // After the whole picture is flushed, not in the middle of painting it.
        QTimer::singleShot(0, FWindow, std::move(FCall));
        deleteLater();
    }
    return false;
}
