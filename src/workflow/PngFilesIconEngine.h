#pragma once

#include <QIcon>
#include <QIconEngine>
#include <QList>
#include <QSize>
#include <QString>

#include <utility>

// An icon of PNG files, one per size, read only when it is first drawn: an icon that is set
// and never drawn (e.g. the window icon offscreen) costs no decoding, and its reading does not
// load Qt's image format plugins before the first paint (the first image read loads them all).
class PngFilesIconEngine : public QIconEngine
{
public:
    explicit PngFilesIconEngine(QList<std::pair<QSize, QString>> files);

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override;
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override;
    QIconEngine *clone() const override;
    QString key() const override;
    bool isNull() override;

private:
    // The same icon Qt builds from the files, made on first use.
    const QIcon &Loaded();

    QList<std::pair<QSize, QString>> FFiles;
    QIcon FLoaded;
};
