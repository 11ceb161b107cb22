#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// The statements that create AutoSetNet and PrintReport, from DATA/schema-*.sql (embedded at build
// time). Empty for a driver without a schema.
QStringList SchemaStatements(const QString &driver);

// Creates both tables in one transaction; an existing table makes it fail and leaves the database
// as it was (on PostgreSQL, whose DDL is transactional).
bool CreateSchema(QSqlDatabase &db, QString *error = nullptr);
