#pragma once

#include "SimDevice.h"

#include <QString>

#include <vector>

struct SimOptions
{
    bool NetnsMode = false;
    quint32 ListenAddress = 0;
    quint16 ListenPort = kDevicePort;
    quint16 ReplyPort = kDevicePort;
    int ReplyDelayUs = 0;
    bool Tcp = false;
    int TimeLimitSec = 300;
    int ReceiveBuffer = 0; // bytes; 0 keeps the system default
    QString DumpState;
    bool Verbose = false;
};

// Serves the devices until the time limit or SIGTERM/SIGINT; returns the exit code.
int RunSimulator(std::vector<SimDevice> devices, const SimOptions &options);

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
