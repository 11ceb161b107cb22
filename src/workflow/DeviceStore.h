#pragma once

#include "database/ConfigHistory.h"
#include "link/Unt_NetType.h"
#include "workflow/BatchColumns.h"

#include <QList>
#include <QSqlRecord>

// Where the session keeps what it learns about devices and reads the batch table from. The
// reports of one receive slice come between BeginReports and EndReports, so a store may gather
// their writes into one transaction, or hand them to a thread of its own.
class IDeviceStore
{
public:
    virtual ~IDeviceStore() = default;

    virtual void BeginReports() {}
    virtual void EndReports() {}
    // A device report the session accepted while enrolment is on.
    virtual bool EnrolDevice(const DeviceRecord &record, quint8 bindType) = 0;
    // The batch table for a run; false when it cannot be opened.
    virtual bool OpenAutoSetList(QList<QSqlRecord> *rows) = 0;
    // The batch table's rows as a run reads them; false when it cannot be opened. A store may
    // read the values straight from its query rather than from records.
    virtual bool OpenBatchRows(BatchRows *rows)
    {
        QList<QSqlRecord> records;
        const bool ok = OpenAutoSetList(&records);
        *rows = BatchRowsOf(records);
        return ok;
    }

    // The change history: the frames of one write or one batch run together (each entry gets
    // its ID), and later the outcomes of a burst of replies together. A store without a history
    // records nothing.
    virtual bool RecordConfigs(QList<ConfigLogEntry> & /*entries*/) { return false; }
    virtual bool SetConfigOutcomes(const QList<ConfigOutcome> & /*outcomes*/) { return false; }
};
