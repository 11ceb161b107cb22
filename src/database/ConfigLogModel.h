#pragma once

#include "database/ConfigHistory.h"

#include <QAbstractTableModel>
#include <QList>

// The rows of a change history query for the 配置记录 window and its export (TDM::ExportGrid
// writes it in the print log's form). Read-only: the history is not edited.
class ConfigLogModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column
    {
        colTime,
        colStation,
        colMode,
        colTransport,
        colCard,
        colMac,
        colDevID,
        colOldName,
        colOldIP,
        colOldMask,
        colOldGateway,
        colOldServerIP,
        colOldPort,
        colOldServerPort,
        colNewName,
        colNewIP,
        colNewMask,
        colNewGateway,
        colNewServerIP,
        colNewPort,
        colNewServerPort,
        colState,
        ColumnCount
    };

    explicit ConfigLogModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    void SetEntries(QList<ConfigLogEntry> entries);
    const QList<ConfigLogEntry> &Entries() const { return FEntries; }

    // Every column, in display order, for the export.
    static QList<int> AllColumns();

private:
    QList<ConfigLogEntry> FEntries;
};
