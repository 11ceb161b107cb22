#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>

// The designer's geometry, free of widgets: where the canvas shows the page, which object and
// which part of it a mouse point hits, and how a drag moves or resizes an object.

enum class DragHandle
{
    None,
    Move,
    Left,
    Right,
    Top,
    Bottom,
    TopLeft,
    TopRight,
    BottomLeft,
    BottomRight
};

struct DesignHit
{
    int Index = -1; // into the rectangles given; -1 for none
    DragHandle Handle = DragHandle::None;
};

// Canvas pixels <-> template units (1/96 inch), the page's corner at Origin.
struct CanvasMapping
{
    double PixelsPerUnit = 1;
    QPointF Origin;

    QPointF ToCanvas(const QPointF &units) const { return Origin + units * PixelsPerUnit; }
    QPointF ToUnits(const QPointF &pixels) const { return (pixels - Origin) / PixelsPerUnit; }
    QRectF ToCanvas(const QRectF &units) const
    {
        return QRectF(ToCanvas(units.topLeft()), units.size() * PixelsPerUnit);
    }
};

// The topmost (last) rectangle under point; a point within tolerance of an edge or corner of a
// resizable rectangle grabs that edge or corner. The selected rectangle is tried first so that its
// handles win over an overlapping neighbour.
DesignHit HitTest(const QList<QRectF> &rects, const QList<bool> &resizable, const QPointF &point,
                  double tolerance, int selected = -1);

// The rectangle after dragging handle by delta; edges never cross, sizes stay >= minSize.
QRectF ApplyDrag(const QRectF &start, DragHandle handle, const QPointF &delta, double minSize);
