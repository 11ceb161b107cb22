/*
 * Stands in for the device store in memory: calls are counted or logged in public members, and a
 * test sets beforehand the rows and the result that opening the list gives. Config entries get
 * their IDs when recorded, and later outcomes find them in the history by those IDs.
 */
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
        // The hook runs before the rows are copied, so a test can still change Rows or OpenOk from
        // inside it.
        if (OnOpen)
            OnOpen();
        *rows = Rows;
        return OpenOk;
    }
    bool RecordConfigs(QList<ConfigLogEntry> &entries) override
    {
        for (ConfigLogEntry &e : entries) {
            // The ID is written back into the caller's entry, which is how the caller can name it
            // in a later outcome. The first entry gets 1.
            e.ID = ++LastID;
            History << e;
        }
        ++Recorded;
        return true;
    }
    bool SetConfigOutcomes(const QList<ConfigOutcome> &outcomes) override
    {
        for (const ConfigOutcome &o : outcomes)
            for (ConfigLogEntry &e : History)
                if (e.ID == o.ID)
                    e.State = o.State;
        ++OutcomeCalls;
        return true;
    }
    QList<ConfigLogEntry> History; // as the table would hold it
    qint64 LastID = 0;
    int Recorded = 0;     // calls of RecordConfigs
    int OutcomeCalls = 0; // calls of SetConfigOutcomes
    int Begun = 0;
    int Ended = 0;
    QList<DeviceRecord> Enrolled;
    QList<quint8> BindTypes;
    QList<QSqlRecord> Rows;
    bool OpenOk = true;
    std::function<void()> OnOpen;
};
