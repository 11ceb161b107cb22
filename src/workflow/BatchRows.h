#pragma once

#include <QList>
#include <QString>

// One row of the batch table as the run reads it; the ports stay text until the row is checked.
struct BatchRowValues
{
    bool IsSet = false;
    QString DevID;
    QString MacAddr;
    QString IPAddr;
    QString SubnetMask;
    QString Gateway;
    QString ServerIP;
    QString Port;
    QString ServerPort;
};
Q_DECLARE_TYPEINFO(BatchRowValues, Q_RELOCATABLE_TYPE);

// The batch table read for a run: its rows in the table's order, or none and the first column
// the table lacks (named only when the table has a row).
struct BatchRows
{
    QList<BatchRowValues> Rows;
    QString MissingColumn;
};
