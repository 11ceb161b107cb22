/*
 * Builds the icon from seven square embedded PNGs, 16 to 256 pixels; the QIcon takes ownership of
 * the engine.
 */
#include "workflow/ApplicationIcon.h"

#include "workflow/PngFilesIconEngine.h"

QIcon ApplicationIcon()
{
    QList<std::pair<QSize, QString>> files;
    // The sizes rendered in src/workflow/CMakeLists.txt.
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        files.append({QSize(size, size), QStringLiteral(":/icons/netset-%1.png").arg(size)});
    return QIcon(new PngFilesIconEngine(std::move(files)));
}
