/*
 * Builds a throwaway program folder from files of the build tree and points a child process at it
 * through an environment variable. The test and the tool meet in one database file: the test edits
 * or counts rows over a short-lived SQLite connection of its own, before or after a run. The
 * folder goes when the object does, so the object must outlive each process started on it. The
 * namespace macro returns from the function it stands in, so it belongs directly in a test body.
 */
#pragma once
// What the netset-cli tests share: a program folder of their own and the namespace guard.
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

// A namespace test skips where namespaces cannot be made (no root) and fails otherwise.
#define NETNS_OR_SKIP(net)                                                                         \
    do {                                                                                           \
        if (!(net).Up()) {                                                                         \
            if ((net).Unavailable())                                                               \
                QSKIP(qPrintable((net).Error()));                                                  \
            QFAIL(qPrintable((net).Error()));                                                      \
        }                                                                                          \
    } while (0)

namespace {

// A program folder with the shipped database and the given NetSet.ini.
struct ProgramFolder
{
    QTemporaryDir Dir;
    explicit ProgramFolder(const QByteArray &ini = QByteArray())
    {
        QDir(Dir.path()).mkpath("DATA");
        // QFile::copy makes no folders, so DATA has to exist by now.
        QFile::copy(QStringLiteral(NETSET_BUILD_DIR "/DATA/data_NetSet.db"),
                    Dir.filePath("DATA/data_NetSet.db"));
        QDir(Dir.path()).mkpath("report");
        QFile::copy(QStringLiteral(NETSET_BUILD_DIR "/report/print.fr3"),
                    Dir.filePath("report/print.fr3"));
        QFile f(Dir.filePath("NetSet.ini"));
        // Opened for any argument: the default one still leaves a NetSet.ini, an empty one.
        f.open(QIODevice::WriteOnly);
        f.write(ini);
    }
    QProcessEnvironment Env() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("NETSET_HOME", Dir.path());
        return env;
    }
    bool Sql(const QString &statement)
    {
        bool ok = false;
        {
            // The handle and the query live in an inner block because removeDatabase must not run
            // while either still uses the connection. Once it is removed, the next call can take
            // the same connection name again.
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "cli_program_folder");
            db.setDatabaseName(Dir.filePath("DATA/data_NetSet.db"));
            ok = db.open() && QSqlQuery(db).exec(statement);
        }
        QSqlDatabase::removeDatabase("cli_program_folder");
        return ok;
    }
    // Rows of a table, -1 when it cannot be read.
    int Count(const QString &table)
    {
        int count = -1;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "cli_program_folder");
            db.setDatabaseName(Dir.filePath("DATA/data_NetSet.db"));
            QSqlQuery q(db);
            if (db.open() && q.exec("select count(*) from " + table) && q.next())
                count = q.value(0).toInt();
        }
        QSqlDatabase::removeDatabase("cli_program_folder");
        return count;
    }
};

} // namespace
