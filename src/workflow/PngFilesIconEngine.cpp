#include "workflow/PngFilesIconEngine.h"

#include <QImageReader>
#include <QPixmap>

PngFilesIconEngine::PngFilesIconEngine(QList<std::pair<QSize, QString>> files)
    : FFiles(std::move(files))
{
}

const QIcon &PngFilesIconEngine::Loaded()
{
    if (FLoaded.isNull()) {
        for (const auto &[size, path] : FFiles) {
            QImageReader reader(path, QByteArrayLiteral("png"));
            // The format is known; the content need not be matched against every format.
            reader.setDecideFormatFromContent(false);
            const QImage image = reader.read();
            if (!image.isNull())
                FLoaded.addPixmap(QPixmap::fromImage(image));
        }
    }
    return FLoaded;
}

QPixmap PngFilesIconEngine::pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state)
{
    // Ratio 1: the caller has scaled the size for the screen already.
    return Loaded().pixmap(size, 1.0, mode, state);
}

void PngFilesIconEngine::paint(QPainter *painter, const QRect &rect, QIcon::Mode mode,
                               QIcon::State state)
{
    Loaded().paint(painter, rect, Qt::AlignCenter, mode, state);
}

QSize PngFilesIconEngine::actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state)
{
    return Loaded().actualSize(size, mode, state);
}

QList<QSize> PngFilesIconEngine::availableSizes(QIcon::Mode mode, QIcon::State state)
{
    // Every size has a file of its own: Qt derives the other modes and states from them.
    if (mode != QIcon::Normal || state != QIcon::Off)
        return {};
    QList<QSize> sizes;
    for (const auto &file : FFiles)
        sizes.append(file.first);
    return sizes;
}

QIconEngine *PngFilesIconEngine::clone() const
{
    return new PngFilesIconEngine(FFiles);
}

QString PngFilesIconEngine::key() const
{
    return QStringLiteral("PngFilesIconEngine");
}

bool PngFilesIconEngine::isNull()
{
    return FFiles.isEmpty();
}
