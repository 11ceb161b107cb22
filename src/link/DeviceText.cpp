#include "link/DeviceText.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace {
QString &CurrentCodePage()
{
    static QString name = QStringLiteral("GBK");
    return name;
}
} // namespace

namespace DeviceText {

bool SetCodePage(const QString &name)
{
    QStringEncoder probe(name.toLatin1().constData());
    if (!probe.isValid())
        return false;
    CurrentCodePage() = name;
    return true;
}

QString CodePage()
{
    return CurrentCodePage();
}

QString Decode(const QByteArray &bytes)
{
    QStringDecoder decoder(CurrentCodePage().toLatin1().constData());
    return decoder.decode(bytes);
}

QByteArray Encode(const QString &text)
{
    QStringEncoder encoder(CurrentCodePage().toLatin1().constData());
    return encoder.encode(text);
}

QByteArray EncodeFitting(const QString &text, int maxBytes)
{
    QStringEncoder encoder(CurrentCodePage().toLatin1().constData());
    QByteArray out;
    for (qsizetype i = 0; i < text.size();) {
        // One code point at a time, so a surrogate pair stays whole.
        qsizetype n = (text.at(i).isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        QByteArray piece = encoder.encode(QStringView(text).mid(i, n));
        if (out.size() + piece.size() > maxBytes)
            break;
        out += piece;
        i += n;
    }
    return out;
}

} // namespace DeviceText
