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

// Whether every byte below 0x80 stands for its ASCII character both ways, as names, INI text
// and the frames' zero padding assume (UTF-16 and UTF-32 do not).
bool IsAsciiCompatible(const QString &name);

// Applies the CodePage setting: empty keeps GBK; an unknown or not ASCII-compatible page is
// refused, GBK is used and false returned with the message to tell.
bool ApplyCodePageSetting(const QString &name, QString *message);

QString Decode(const QByteArray &bytes);
QByteArray Encode(const QString &text);

// Encodes at most maxBytes, never splitting a multi-byte character.
QByteArray EncodeFitting(const QString &text, int maxBytes);

} // namespace DeviceText
