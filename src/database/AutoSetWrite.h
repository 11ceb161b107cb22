#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>

// Opens the one transaction of a table write. Writers queue on the table's write lock, so what
// was read and checked inside the transaction is still what is there when it commits; readers
// go on.
inline bool BeginAutoSetWrite(QSqlDatabase &db, bool postgres)
{
    const QStringList begin =
        postgres
            ? QStringList{QStringLiteral("BEGIN"), QStringLiteral("SET LOCAL lock_timeout = '5s'"),
                          QStringLiteral("LOCK TABLE AutoSetNet IN SHARE ROW EXCLUSIVE MODE")}
            : QStringList{QStringLiteral("BEGIN IMMEDIATE")};
    QSqlQuery control(db);
    for (const QString &statement : begin) {
        if (!control.exec(statement)) {
            if (statement != begin.first())
                control.exec(QStringLiteral("ROLLBACK"));
            return false;
        }
    }
    return true;
}

inline bool EndAutoSetWrite(QSqlDatabase &db, bool commit)
{
    QSqlQuery control(db);
    if (commit && control.exec(QStringLiteral("COMMIT")))
        return true;
    control.exec(QStringLiteral("ROLLBACK"));
    return false;
}
