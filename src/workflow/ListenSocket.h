#pragma once

#include "workflow/DatagramQueue.h"

#include <QString>

#include <memory>

// The listener's socket: 0.0.0.0:port for this process alone, with a receive buffer large enough
// for a burst, telling for each datagram the card it arrived on. Every system call of the
// listener lives in ListenSocketPosix.cpp, so another system replaces that one file.
class ListenSocket
{
public:
    ListenSocket();
    ~ListenSocket();
    ListenSocket(const ListenSocket &) = delete;
    ListenSocket &operator=(const ListenSocket &) = delete;

    bool Open(quint16 port, QString *error);
    void Close();
    bool IsOpen() const;
    quint16 LocalPort() const;

    // Blocks until a datagram waits (true) or Interrupt() was called (false, and from then on).
    bool WaitReadable();
    // From any thread: ends a WaitReadable that blocks now or comes later.
    void Interrupt();
    // Takes up to kReadBatch waiting datagrams in one system call without blocking and appends
    // them to the queue, still to be published; returns how many (0 when none waits). A datagram
    // longer than 2,048 bytes is cut to that length.
    static constexpr int kReadBatch = 64;
    int ReadMany(DatagramQueue *queue);

    // The name of the card with that system index ("eth0"), empty when unknown; for the thread
    // that handles the datagrams, which makes their texts.
    const QString &CardName(int index);

private:
    struct Impl;
    std::unique_ptr<Impl> F;
};
