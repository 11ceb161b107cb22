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
    int FrameDelayUs = 0; // time taken by each configuration frame received, as a slow device
    bool Tcp = false;
    int TimeLimitSec = 300;
    int ReceiveBuffer = 0; // bytes; 0 keeps the system default
    QString DumpState;
    bool Verbose = false;
};

// Serves the devices until the time limit or SIGTERM/SIGINT; returns the exit code.
int RunSimulator(std::vector<SimDevice> devices, const SimOptions &options);
