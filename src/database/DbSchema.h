#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// The statements that create the tables (AutoSetNet, PrintReport, ConfigLog), from
// DATA/schema-*.sql (embedded at build time). Empty for a driver without a schema.
QStringList SchemaStatements(const QString &driver);
// Those of one table: the table and its indexes.
QStringList TableStatements(const QString &driver, const QString &table);

// Creates all tables in one transaction; an existing table makes it fail and leaves the database
// as it was (on PostgreSQL, whose DDL is transactional).
bool CreateSchema(QSqlDatabase &db, QString *error = nullptr);

// Whether the open database has the table (in the search path, on PostgreSQL). False when the
// question itself fails.
bool TableExists(QSqlDatabase &db, const QString &table, bool *exists);
// Creates one table with its indexes in one transaction.
bool CreateTable(QSqlDatabase &db, const QString &table, QString *error = nullptr);
