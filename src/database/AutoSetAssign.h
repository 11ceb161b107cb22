#pragma once

#include "link/Unt_NetType.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class TDM;

// What 分配 IP gives the selected rows: addresses from From on, Step apart, in the order the
// rows are given; the other values, when set, the same for all of them.
struct AddressAssignment
{
    QString From;
    int Step = 1;
    QString Mask; // empty: the mask of the first row decides the range, and rows keep theirs
    QString Gateway;
    QString ServerIP;
    int Port = -1; // -1: rows keep theirs
    int ServerPort = -1;
};

// Fills AutoSetNet rows with a range of addresses in one transaction. Refused before anything
// is written when an address would pass the last host of the range (from the mask), or is
// already held by a row outside the selection or by a listed device not bound to a selected row.
class AutoSetAssign
{
public:
    struct Outcome
    {
        bool Ok = false;
        QStringList Problems;
        QString Error;         // the database failed
        QStringList Addresses; // what each row got, in the order given
    };

    // ids: the ID column of the rows, in the order to fill. listed: the found devices (may be
    // empty), bound to rows by bindType as the batch run binds them.
    static Outcome Assign(TDM &dm, const QList<QVariant> &ids, const AddressAssignment &assignment,
                          const QList<DeviceRecord> &listed = {}, quint8 bindType = 0);
};
