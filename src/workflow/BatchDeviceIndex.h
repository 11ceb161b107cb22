#pragma once

#include <QHash>
#include <QList>
#include <QString>

class DeviceListModel;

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

    const DeviceListModel &FDevices;
    quint8 FBindType = 0;
    QHash<QString, int> FLastByKey; // each key's last row
    QList<int> FEarlier;            // for each row, the row before it with its key, or -1
};
