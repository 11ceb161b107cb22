#pragma once

#include <QIcon>

// The program's icon (dist/netset.svg) at the sizes window managers and task bars ask for, from
// PNGs embedded at build time, so that no SVG support is needed when the program runs.
QIcon ApplicationIcon();
