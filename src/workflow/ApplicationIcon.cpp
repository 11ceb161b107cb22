#include "workflow/ApplicationIcon.h"

QIcon ApplicationIcon()
{
    QIcon icon;
    // The sizes rendered in src/workflow/CMakeLists.txt.
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/netset-%1.png").arg(size), QSize(size, size));
    return icon;
}
