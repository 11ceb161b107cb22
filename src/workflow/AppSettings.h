#pragma once

#include <QString>

// The window's settings in NetSet.ini: section APPSet, and the devices' code page in section
// Network beside the transport settings.
struct AppSettings
{
    static constexpr int kMaxTcpParallel = 16;

    bool AutoEnrol = true;            // AutoBiud
    quint8 BindType = 0;              // BindType
    int SetOptions = 0;               // SetOptions, as stored
    quint8 CommType = 0;              // CommuniType
    bool CommTypeNextPrompted = true; // CommuniTypeNextPrompted: false asks at start-up
    bool BatchPreview = true;         // BatchPreview: a batch run shows its plan first
    bool VerifyAfterWrite = true;     // VerifyAfterWrite: a written device is searched and checked
    int TcpParallel = 1;              // TcpParallel: devices a TCP batch configures at once
    QString CodePage;                 // Network/CodePage, trimmed; empty keeps the default

    static AppSettings Read();
    // Stores what the window changes during a run: AutoBiud, BindType, SetOptions.
    void Write() const;
    // Makes CodePage the devices' code page; one that that is unknown or not ASCII-compatible is
    // refused (said on standard error) and GBK used.
    bool ApplyCodePage() const;
};
