#include "workflow/BatchDeviceIndex.h"

#include "workflow/DeviceListModel.h"

namespace {

// The ID's decimal digits, as DeviceKey writes them, at the end of digits[10].
QStringView IdDigits(quint32 id, char16_t (&digits)[10])
{
    int n = 0;
    for (quint32 v = id; v != 0; v /= 10)
        digits[9 - n++] = char16_t(u'0' + v % 10);
    return QStringView(digits + 10 - n, n);
}

bool UsesMac(const DeviceRecord &device, quint8 bindType)
{
    return bindType != 0 || device.DevID == 0;
}

// DeviceKey(device, bindType) == key, without building the key's text.
bool HasKey(const DeviceRecord &device, quint8 bindType, const QString &key)
{
    if (UsesMac(device, bindType))
        return device.MacAddr == key;
    char16_t digits[10];
    return IdDigits(device.DevID, digits) == key;
}

} // namespace

BatchDeviceIndex::BatchDeviceIndex(const DeviceListModel &devices, quint8 bindType)
    : FDevices(devices), FBindType(bindType)
{
    FLastByHash.reserve(devices.Count());
    FEarlier.reserve(devices.Count());
    IndexNewRows();
}

size_t BatchDeviceIndex::KeyHash(const DeviceRecord &device) const
{
    // The hash of DeviceKey(device, bindType)'s text.
    if (UsesMac(device, FBindType))
        return qHash(QStringView(device.MacAddr));
    char16_t digits[10];
    return qHash(IdDigits(device.DevID, digits));
}

void BatchDeviceIndex::IndexNewRows()
{
    for (int row = int(FEarlier.size()); row < FDevices.Count(); ++row) {
        int &last = FLastByHash[KeyHash(FDevices.Row(row).Record)]; // 0 when new
        FEarlier.append(last - 1);
        last = row + 1;
    }
}

int BatchDeviceIndex::Find(const QString &key)
{
    IndexNewRows();
    // States change during a run (a device over TCP succeeds): read them now, as the walk did.
    // Rows of other keys with the same hash are passed over.
    for (int row = FLastByHash.value(qHash(QStringView(key))) - 1; row >= 0;
         row = FEarlier.at(row)) {
        const DeviceRecord &d = FDevices.Row(row).Record;
        if (d.State != csSuccess && HasKey(d, FBindType, key))
            return row;
    }
    return -1;
}
