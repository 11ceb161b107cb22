/*
 * Gathers the datagrams that reach a test's UDP socket as sender-and-bytes pairs, and writes a
 * decoded device record out in full for failed comparisons. Polling runs to a deadline that moves
 * once enough replies are in, so a caller's size check can catch missing and surplus replies
 * alike. The record printer is a template specialisation and has to be seen before the comparisons
 * that use it.
 */
#pragma once

#include "link/Unt_NetType.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QNetworkDatagram>
#include <QTest>
#include <QUdpSocket>

struct Reply
{
    QHostAddress From;
    QByteArray Data;
};

// Replies (requests skipped) until `count` arrived (or timeoutMs passed), then `extraMs` more so
// that surplus replies show.
inline QList<Reply> Collect(QUdpSocket &socket, int count, int extraMs = 200, int timeoutMs = 3000)
{
    QList<Reply> replies;
    QElapsedTimer clock;
    clock.start();
    qint64 until = timeoutMs;
    bool counted = false;
    while (clock.elapsed() < until) {
        while (socket.hasPendingDatagrams()) {
            const QNetworkDatagram d = socket.receiveDatagram();
            // A socket on 0.0.0.0 hears its own broadcast requests; they are not replies.
            const quint8 command = FrameCommandOf(d.data());
            if (command != cmdSearchRequest && command != cmdConfigCommand)
                replies.append({d.senderAddress(), d.data()});
        }
        // The deadline moves only once: with 7 wanted and the seventh seen at 40 ms, polling ends
        // near 240 ms however many more arrive.
        if (!counted && replies.size() >= count) {
            counted = true;
            until = clock.elapsed() + extraMs;
        }
        // Kept at 1 ms or more, since a wait of -1 would have no time limit.
        socket.waitForReadyRead(
            int(std::max<qint64>(1, std::min<qint64>(50, until - clock.elapsed()))));
    }
    return replies;
}

namespace QTest {
template <> inline char *toString(const DeviceRecord &r)
{
    const QByteArray tail =
        QByteArray(reinterpret_cast<const char *>(r.TailBytes.data()), 7).toHex();
    // QTest frees the text with delete[], which matches qstrdup.
    return qstrdup(
        QStringLiteral("{SysID %1, DevName \"%2\", MacAddr %3, IPAddr %4, SubnetMask %5, "
                       "Gateway %6, ServerIP %7, Port %8, ServerPort %9, Flags %10, "
                       "BaudIndex %11, DevID %12, TailBytes %13}")
            .arg(r.SysID, r.DevName, r.MacAddr, r.IPAddr, r.SubnetMask, r.Gateway, r.ServerIP)
            .arg(r.Port)
            .arg(r.ServerPort)
            .arg(r.Flags)
            .arg(r.BaudIndex)
            .arg(r.DevID)
            .arg(QString::fromLatin1(tail))
            .toUtf8()
            .constData());
}
} // namespace QTest
