#pragma once

#include <QByteArray>
#include <QString>

// The one place where device bytes and text meet. Devices speak a legacy code page
// (GBK by default); names travel as its bytes, the tool keeps them as QString.
namespace DeviceText {

// Sets the code page for every later conversion; returns false (and keeps the old one)
// when the name is unknown.
bool SetCodePage(const QString &name);
QString CodePage();

QString Decode(const QByteArray &bytes);
QByteArray Encode(const QString &text);

// Encodes at most maxBytes, never splitting a multi-byte character.
QByteArray EncodeFitting(const QString &text, int maxBytes);

} // namespace DeviceText
