#pragma once

#include <QHash>
#include <QList>
#include <QString>

class DeviceListModel;
struct DeviceRecord;

// The listed devices by their key under one bind type, for one batch run: finds the row the
// last-to-first walk over the list finds (the last row with the key that has not succeeded) without
// walking the list for every batch row.
class BatchDeviceIndex
{
public:
    BatchDeviceIndex(const DeviceListModel &devices, quint8 bindType);

    // The row, or -1. Rows listed since the index was made are taken in first.
    int Find(const QString &key);

private:
    void IndexNewRows();
    size_t KeyHash(const DeviceRecord &device) const;

    const DeviceListModel &FDevices;
    quint8 FBindType = 0;
    // Rows by the hash of their key, so that neither making the index nor a find builds or
    // reads a key's text; the device's own fields decide whether a row has the key.
    QHash<size_t, int> FLastByHash; // each hash's last row + 1
    QList<int> FEarlier;            // for each row, the row before it with its hash, or -1
};
