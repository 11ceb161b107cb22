/*
 * Decides what a mouse point grabs and what a drag does to a rectangle. HitTest runs HandleAt over
 * the rectangles to find an index and a handle, and ApplyDrag takes such a handle with the
 * rectangle as it was at the start of the drag. Nothing is stored between calls, so points,
 * rectangles and tolerance must share one unit.
 */
#include "labels/DesignGeometry.h"

#include <cmath>

namespace {

DragHandle HandleAt(const QRectF &r, bool resizable, const QPointF &p, double tol)
{
    // The grab zone reaches tol beyond the rectangle: with edges at 10 and 110 and tol 3, x = 8
    // still grabs the left edge and x = 112 the right.
    const bool inX = p.x() >= r.left() - tol && p.x() <= r.right() + tol;
    const bool inY = p.y() >= r.top() - tol && p.y() <= r.bottom() + tol;
    if (!inX || !inY)
        return DragHandle::None;
    if (resizable) {
        // When a rectangle is so narrow that both edges are within tol, left wins over right, and
        // likewise top over bottom.
        const bool left = std::abs(p.x() - r.left()) <= tol;
        const bool right = !left && std::abs(p.x() - r.right()) <= tol;
        const bool top = std::abs(p.y() - r.top()) <= tol;
        const bool bottom = !top && std::abs(p.y() - r.bottom()) <= tol;
        // Corners come before sides, since a point at a corner also satisfies both side tests.
        if (top && left)
            return DragHandle::TopLeft;
        if (top && right)
            return DragHandle::TopRight;
        if (bottom && left)
            return DragHandle::BottomLeft;
        if (bottom && right)
            return DragHandle::BottomRight;
        if (left)
            return DragHandle::Left;
        if (right)
            return DragHandle::Right;
        if (top)
            return DragHandle::Top;
        if (bottom)
            return DragHandle::Bottom;
    }
    // The outer margin counts only for edges, so a rectangle that cannot be resized is hit only
    // inside its real bounds.
    return r.contains(p) ? DragHandle::Move : DragHandle::None;
}

} // namespace

DesignHit HitTest(const QList<QRectF> &rects, const QList<bool> &resizable, const QPointF &point,
                  double tolerance, int selected)
{
    // A list shorter than rects leaves the remaining rectangles resizable.
    auto canResize = [&](int i) { return i < resizable.size() ? resizable[i] : true; };
    if (selected >= 0 && selected < rects.size()) {
        const DragHandle h = HandleAt(rects[selected], canResize(selected), point, tolerance);
        // A Move hit on the selection is passed over, so a click inside it can still pick an
        // object lying on top.
        if (h != DragHandle::None && h != DragHandle::Move)
            return DesignHit{selected, h};
    }
    for (int i = int(rects.size()) - 1; i >= 0; --i) {
        const DragHandle h = HandleAt(rects[i], canResize(i), point, tolerance);
        if (h != DragHandle::None)
            return DesignHit{i, h};
    }
    return DesignHit{};
}

// Only the dragged edges move and the opposite ones stay put. With left 10, right 50 and minSize
// 5, dragging Left by 60 gives min(70, 45) = 45. Move keeps the size, even one below minSize.
QRectF ApplyDrag(const QRectF &start, DragHandle handle, const QPointF &delta, double minSize)
{
    double left = start.left(), top = start.top(), right = start.right(), bottom = start.bottom();
    const double dx = delta.x(), dy = delta.y();
    switch (handle) {
    case DragHandle::None:
        return start;
    case DragHandle::Move:
        return start.translated(delta);
    case DragHandle::Left:
        left = std::min(left + dx, right - minSize);
        break;
    case DragHandle::Right:
        right = std::max(right + dx, left + minSize);
        break;
    case DragHandle::Top:
        top = std::min(top + dy, bottom - minSize);
        break;
    case DragHandle::Bottom:
        bottom = std::max(bottom + dy, top + minSize);
        break;
    case DragHandle::TopLeft:
        left = std::min(left + dx, right - minSize);
        top = std::min(top + dy, bottom - minSize);
        break;
    case DragHandle::TopRight:
        right = std::max(right + dx, left + minSize);
        top = std::min(top + dy, bottom - minSize);
        break;
    case DragHandle::BottomLeft:
        left = std::min(left + dx, right - minSize);
        bottom = std::max(bottom + dy, top + minSize);
        break;
    case DragHandle::BottomRight:
        right = std::max(right + dx, left + minSize);
        bottom = std::max(bottom + dy, top + minSize);
        break;
    }
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}
