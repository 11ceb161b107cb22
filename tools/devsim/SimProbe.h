#pragma once

#include "SimDevice.h"

struct ProbeOptions
{
    bool NetnsMode = false;
    quint32 BindAddress = 0;
    quint16 BindPort = kDevicePort;
    quint32 To = 0;
    quint16 ToPort = kDevicePort;
    int WaitMs = 2000;
    int Expect = 0; // stop as soon as this many distinct senders answered; 0: wait the full time
    bool List = false;
};

// Sends one SearchRequest and counts the replies; prints a summary line on stdout.
int RunProbe(const ProbeOptions &options);
