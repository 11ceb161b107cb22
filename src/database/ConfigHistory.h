#pragma once

#include "link/ConfigValues.h"

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>

// One configuration frame sent, as table ConfigLog keeps it.
struct ConfigLogEntry
{
    qint64 ID = 0;     // given by the table when the entry is recorded
    QDateTime Time;    // the station's local time of sending
    QString Station;   // host name
    QString Mode;      // "单个" or "批量"
    QString Transport; // "UDP" or "TCP"
    QString Card;      // the network card the frame left on; empty when not known
    QString SysID;     // the device's key
    QString MacAddr;
    quint32 DevID = 0;
    ConfigValues Before; // what the device reported before
    ConfigValues Sent;
    QString State; // the outcome as the list's state text

    bool operator==(const ConfigLogEntry &) const = default;
};

struct ConfigOutcome
{
    qint64 ID = 0;
    QString State;
};

// The change history: who changed which device when, from what to what, and how it ended. Works
// on a connection the data module opened (TDM::Database), SQLite or PostgreSQL. Frames of one
// burst are written together: one transaction per call, never one per frame.
class ConfigHistory
{
public:
    explicit ConfigHistory(QSqlDatabase db);

    static QString ModeSingle() { return QStringLiteral("单个"); }
    static QString ModeBatch() { return QStringLiteral("批量"); }
    static QString TransportUdp() { return QStringLiteral("UDP"); }
    static QString TransportTcp() { return QStringLiteral("TCP"); }
    // This station's name for the Station column.
    static QString StationName();

    // Creates ConfigLog when the database lacks it; the other tables and their rows are not
    // touched. True when the table is there afterwards, also when another station created it
    // meanwhile.
    bool EnsureTable(QString *error = nullptr);

    // Inserts the entries in one transaction and gives each its ID; an entry without a time or a
    // station gets the current time and this station. All or none: on failure no entry is
    // recorded and the entries stay as they were.
    bool Record(QList<ConfigLogEntry> &entries, QString *error = nullptr);
    bool Record(ConfigLogEntry &entry, QString *error = nullptr);

    // Sets the State of the rows in one transaction. An ID that no row has is passed over.
    bool SetOutcomes(const QList<ConfigOutcome> &outcomes, QString *error = nullptr);

    // Entries with start <= Time <= end, oldest first; only those of one MAC address when mac is
    // given (letter case and ":" or "-" as separator do not matter).
    bool Query(const QDateTime &start, const QDateTime &end, const QString &mac,
               QList<ConfigLogEntry> *entries, QString *error = nullptr);

private:
    bool IsPostgres() const;
    // The inserts of Record, inside its transaction; they give the entries their IDs.
    bool InsertSqlite(QList<ConfigLogEntry> &entries, QString *error);
    bool InsertPostgres(QList<ConfigLogEntry> &entries, QString *error);
    bool UpdateSqlite(const QList<ConfigOutcome> &outcomes, QString *error);
    bool UpdatePostgres(const QList<ConfigOutcome> &outcomes, QString *error);
    bool Begin(QString *error);
    bool Commit(QString *error);
    void Rollback();

    QSqlDatabase FDb;
};
