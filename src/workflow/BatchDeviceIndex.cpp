#include "workflow/BatchDeviceIndex.h"

#include "workflow/DeviceListModel.h"

namespace {

// DeviceKey(device, bindType) == key, without building the key's text.
bool HasKey(const DeviceRecord &device, quint8 bindType, const QString &key)
{
    if (bindType != 0 || device.DevID == 0)
        return device.MacAddr == key;
    char16_t digits[10];
    int n = 0;
    for (quint32 v = device.DevID; v != 0; v /= 10)
        digits[9 - n++] = char16_t(u'0' + v % 10);
    return QStringView(digits + 10 - n, n) == key;
}

} // namespace

BatchDeviceIndex::BatchDeviceIndex(const DeviceListModel &devices, quint8 bindType)
    : FDevices(devices), FBindType(bindType)
{
    FLastByKey.reserve(devices.Count());
    FEarlier.reserve(devices.Count());
    IndexNewRows();
}

void BatchDeviceIndex::IndexNewRows()
{
    for (int row = int(FEarlier.size()); row < FDevices.Count(); ++row) {
        const QString key = DeviceKey(FDevices.Row(row).Record, FBindType);
        const auto it = FLastByKey.find(key);
        if (it == FLastByKey.end()) {
            FEarlier.append(-1);
            FLastByKey.insert(key, row);
        } else {
            FEarlier.append(*it);
            *it = row;
        }
    }
}

int BatchDeviceIndex::Find(const QString &key)
{
    IndexNewRows();
    // States change during a run (a device over TCP succeeds): read them now, as the walk did.
    for (int row = FLastByKey.value(key, -1); row >= 0; row = FEarlier.at(row)) {
        const DeviceRecord &d = FDevices.Row(row).Record;
        if (d.State != csSuccess && HasKey(d, FBindType, key))
            return row;
    }
    return -1;
}
