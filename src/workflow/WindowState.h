#pragma once

class QHeaderView;
class QWidget;

// A window's size, position and list column widths across runs, in NetSet.ini section Window.
// A stored place that no screen shows any more is not restored.
namespace WindowState {

void Restore(QWidget *window, QHeaderView *columns);
void Save(const QWidget *window, const QHeaderView *columns);

} // namespace WindowState
