#include "database/DbSchema.h"

#include "database/DbSchemaSql.h"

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
        const qsizetype comment = line.indexOf(u"--");
        code += (comment < 0 ? line : line.left(comment)) + u'\n';
    }
    QStringList statements;
    for (const QString &piece : code.split(u';')) {
        const QString statement = piece.trimmed();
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

bool CreateSchema(QSqlDatabase &db, QString *error)
{
    const QStringList statements = SchemaStatements(db.driverName());
    auto fail = [&](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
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
        const QString text = db.lastError().text();
        db.rollback();
        return fail(text);
    }
    return true;
}
