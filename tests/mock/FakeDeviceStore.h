#pragma once

#include "workflow/DeviceStore.h"

#include <functional>

// Records enrolments and receive slices, and hands out the batch rows a test gives it.
class FakeDeviceStore : public IDeviceStore
{
public:
    void BeginReports() override { ++Begun; }
    void EndReports() override { ++Ended; }
    bool EnrolDevice(const DeviceRecord &record, quint8 bindType) override
    {
        Enrolled << record;
        BindTypes << bindType;
        return true;
    }
    bool OpenAutoSetList(QList<QSqlRecord> *rows) override
    {
        if (OnOpen)
            OnOpen();
        *rows = Rows;
        return OpenOk;
    }
    int Begun = 0;
    int Ended = 0;
    QList<DeviceRecord> Enrolled;
    QList<quint8> BindTypes;
    QList<QSqlRecord> Rows;
    bool OpenOk = true;
    std::function<void()> OnOpen;
};
