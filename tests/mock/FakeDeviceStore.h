#pragma once

#include "workflow/DeviceStore.h"

#include <functional>

// Counts enrolments and hands out the batch rows a test gives it.
class FakeDeviceStore : public IDeviceStore
{
public:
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
    QList<DeviceRecord> Enrolled;
    QList<quint8> BindTypes;
    QList<QSqlRecord> Rows;
    bool OpenOk = true;
    std::function<void()> OnOpen;
};
