/*
 * Cuts the embedded SQL schema of a Qt SQL driver into single statements and runs them, all or one
 * table's, on a connection. CreateSchema and CreateTable differ just in the list they pass to
 * RunInTransaction, which opens the connection if needed and fills the error text on failure.
 * TableExists stands apart: its return value tells whether the question could be asked, and the
 * answer itself goes through the pointer.
 */
#include "database/DbSchema.h"

#include "database/DbSchemaSql.h"

#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// The schema files hold plain statements separated by semicolons, with "--" comments; no
// semicolon or "--" inside a literal.
QStringList SplitStatements(const char *text)
{
    QString code;
    const QStringList lines = QString::fromUtf8(text).split(u'\n');
    for (const QString &line : lines) {
        // Comments go before the split, so a semicolon inside one cannot cut a statement in two.
        const qsizetype comment = line.indexOf(u"--");
        code += (comment < 0 ? line : line.left(comment)) + u'\n';
    }
    QStringList statements;
    for (const QString &piece : code.split(u';')) {
        const QString statement = piece.trimmed();
        // The line ends after the last semicolon form a piece of their own, which trims to nothing
        // and must not reach exec.
        if (!statement.isEmpty())
            statements << statement;
    }
    return statements;
}

} // namespace

QStringList SchemaStatements(const QString &driver)
{
    if (driver.compare(u"QSQLITE", Qt::CaseInsensitive) == 0)
        return SplitStatements(kSchemaSqlite);
    if (driver.compare(u"QPSQL", Qt::CaseInsensitive) == 0)
        return SplitStatements(kSchemaPostgresql);
    return {};
}

QStringList TableStatements(const QString &driver, const QString &table)
{
    const QString name = QRegularExpression::escape(table);
    // For ConfigLog this takes CREATE TABLE ConfigLog and CREATE INDEX name ON ConfigLog; the
    // closing \b keeps ConfigLog2 out. CREATE UNIQUE INDEX or IF NOT EXISTS would not match.
    const QRegularExpression own(
        QStringLiteral("^CREATE\\s+(TABLE\\s+%1|INDEX\\s+\\w+\\s+ON\\s+%1)\\b").arg(name),
        QRegularExpression::CaseInsensitiveOption);
    QStringList statements;
    for (const QString &statement : SchemaStatements(driver))
        if (own.match(statement).hasMatch())
            statements << statement;
    return statements;
}

namespace {

// All statements in one transaction, or none of them.
bool RunInTransaction(QSqlDatabase &db, const QStringList &statements, QString *error)
{
    auto fail = [&](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    // Running nothing would otherwise count as success; a table name that matches no statement
    // ends here too.
    if (statements.isEmpty())
        return fail(QStringLiteral("no schema for driver %1").arg(db.driverName()));
    if (!db.isOpen() && !db.open())
        return fail(db.lastError().text());
    if (!db.transaction())
        return fail(db.lastError().text());
    QSqlQuery query(db);
    for (const QString &statement : statements) {
        if (!query.exec(statement)) {
            const QString text = query.lastError().text();
            db.rollback();
            return fail(text);
        }
    }
    if (!db.commit()) {
        // Read before the rollback, which can replace the connection's last error.
        const QString text = db.lastError().text();
        db.rollback();
        return fail(text);
    }
    return true;
}

} // namespace

bool CreateSchema(QSqlDatabase &db, QString *error)
{
    return RunInTransaction(db, SchemaStatements(db.driverName()), error);
}

bool CreateTable(QSqlDatabase &db, const QString &table, QString *error)
{
    return RunInTransaction(db, TableStatements(db.driverName(), table), error);
}

bool TableExists(QSqlDatabase &db, const QString &table, bool *exists)
{
    *exists = false;
    QSqlQuery query(db);
    // Unquoted names: SQLite matches them without regard to case, PostgreSQL folds them to lower
    // case; to_regclass resolves the name as a statement would.
    const bool postgres = db.driverName().compare(u"QPSQL", Qt::CaseInsensitive) == 0;
    // Both queries give one row holding a boolean, so a missing row below means failure, not
    // absence.
    if (!query.prepare(postgres ? QStringLiteral("select to_regclass(:Name) is not null")
                                : QStringLiteral("select count(*) > 0 from sqlite_master where "
                                                 "type = 'table' and name = :Name collate nocase")))
        return false;
    query.bindValue(QStringLiteral(":Name"), table);
    if (!query.exec() || !query.next())
        return false;
    *exists = query.value(0).toBool();
    return true;
}
