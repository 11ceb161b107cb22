/*
 * Carries a window's place, size, maximized state and column widths from one run to the next. Save
 * writes the same keys that Restore reads, so a key renamed in one must be renamed in the other.
 * Restore sets the normal geometry before the maximized state, which gives the window a place to
 * return to when it is un-maximized.
 */
#include "workflow/WindowState.h"

#include "workflow/untPublicFunction.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QRect>
#include <QScreen>
#include <QStringList>
#include <QWidget>

namespace {

const QString kSection = QStringLiteral("Window");

} // namespace

namespace WindowState {

void Restore(QWidget *window, QHeaderView *columns)
{
    const int left = ReadIntSetting(QStringLiteral("Left"), 0, kSection);
    const int top = ReadIntSetting(QStringLiteral("Top"), 0, kSection);
    const int width = ReadIntSetting(QStringLiteral("Width"), 0, kSection);
    const int height = ReadIntSetting(QStringLiteral("Height"), 0, kSection);
    // Zero stands for a missing value, so with nothing stored the window keeps the size it was
    // built with.
    if (width > 0 && height > 0) {
        const QRect wanted(left, top, width, height);
        bool visible = false;
        // Any overlap with a screen is enough. With a single screen 1920 wide, a window stored at
        // Left 2000 overlaps none and gets back only its size.
        for (const QScreen *screen : QGuiApplication::screens())
            visible = visible || screen->availableGeometry().intersects(wanted);
        const QSize size = wanted.size().expandedTo(window->minimumSize());
        // The place saved is the inside's, as setGeometry takes it; move() would place the
        // frame there and shift the window by its frame on every start.
        if (visible)
            window->setGeometry(QRect(wanted.topLeft(), size));
        else
            window->resize(size);
    }
    if (ReadBoolSetting(QStringLiteral("Maximized"), false, kSection))
        window->setWindowState(window->windowState() | Qt::WindowMaximized);
    if (!columns)
        return;
    const QStringList widths =
        ReadSetting(QStringLiteral("Columns"), QString(), kSection).split(u',', Qt::SkipEmptyParts);
    // Stops at the shorter of the two lists, so a changed number of columns does no harm.
    // "120,x,0,80" sets columns 0 and 3 and leaves 1 and 2 as they are.
    for (int i = 0; i < widths.size() && i < columns->count(); ++i) {
        bool ok = false;
        const int w = widths[i].toInt(&ok);
        if (ok && w > 0 && w < 4000)
            columns->resizeSection(i, w);
    }
}

void Save(const QWidget *window, const QHeaderView *columns)
{
    // For a maximized window this is the rectangle it returns to; its current geometry would store
    // the full screen as the normal size.
    const QRect r =
        window->normalGeometry().isValid() ? window->normalGeometry() : window->geometry();
    WriteSetting(QStringLiteral("Left"), QString::number(r.left()), kSection);
    WriteSetting(QStringLiteral("Top"), QString::number(r.top()), kSection);
    WriteSetting(QStringLiteral("Width"), QString::number(r.width()), kSection);
    WriteSetting(QStringLiteral("Height"), QString::number(r.height()), kSection);
    WriteSetting(QStringLiteral("Maximized"), BoolToSetting(window->isMaximized()), kSection);
    if (!columns)
        return;
    QStringList widths;
    // Widths go by logical index, as resizeSection takes them, so a column dragged elsewhere keeps
    // its own width.
    for (int i = 0; i < columns->count(); ++i)
        widths << QString::number(columns->sectionSize(i));
    WriteSetting(QStringLiteral("Columns"), widths.join(u','), kSection);
}

} // namespace WindowState
