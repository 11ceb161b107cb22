#pragma once

#include "link/Unt_NetType.h"

#include <QString>

#include <optional>

// Dotted addresses as numbers, by the same rule the frames use (four pieces, 0 to 255).
inline std::optional<quint32> Ipv4FromText(const QString &text)
{
    quint8 b[4];
    if (!IPTextToBytes(text, b))
        return std::nullopt;
    return (quint32(b[0]) << 24) | (quint32(b[1]) << 16) | (quint32(b[2]) << 8) | b[3];
}

inline QString Ipv4ToText(quint32 address)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(address >> 24)
        .arg((address >> 16) & 255)
        .arg((address >> 8) & 255)
        .arg(address & 255);
}

// Ones from the top, then zeros only.
inline bool IsNetmask(quint32 mask)
{
    const quint32 inverted = ~mask;
    return (inverted & (inverted + 1)) == 0;
}
