#include "workflow/BatchDeviceIndex.h"

#include "workflow/DeviceListModel.h"

BatchDeviceIndex::BatchDeviceIndex(const DeviceListModel &devices, quint8 bindType)
    : FDevices(devices), FBindType(bindType)
{
    FRowsByKey.reserve(devices.Count());
    IndexNewRows();
}

void BatchDeviceIndex::IndexNewRows()
{
    for (; FIndexed < FDevices.Count(); ++FIndexed)
        FRowsByKey[DeviceKey(FDevices.Row(FIndexed).Record, FBindType)].append(FIndexed);
}

int BatchDeviceIndex::Find(const QString &key)
{
    IndexNewRows();
    const auto it = FRowsByKey.constFind(key);
    if (it == FRowsByKey.constEnd())
        return -1;
    // States change during a run (a device over TCP succeeds): read them now, as the walk did.
    const QList<int> &rows = *it;
    for (qsizetype i = rows.size() - 1; i >= 0; --i) {
        const DeviceRecord &d = FDevices.Row(rows.at(i)).Record;
        if (d.State != csSuccess && DeviceKey(d, FBindType) == key)
            return rows.at(i);
    }
    return -1;
}
