/*
 * Creates the program's tables in a PostgreSQL database for the "db init" command. RunDbCommand
 * picks the verb; Init lays the command-line options over the settings it was given, checks that a
 * database is named and can be used, and then creates the schema. Usage mistakes return 64 before
 * any database is opened, and database failures return 1.
 */
#include "cli/CliDb.h"

#include "database/DbSchema.h"

namespace {

// Has to equal exitUsage of CliExit, which this file does not include.
constexpr int kExitUsage = 64; // EX_USAGE, as every verb

void Usage(QTextStream &out)
{
    out << "usage: netset-cli db init [--host HOST] [--port PORT] [--name DATABASE] [--user USER]\n"
           "  creates AutoSetNet, PrintReport and ConfigLog in an empty PostgreSQL database;\n"
           "  unset options come from section Database of NetSet.ini, the password from\n"
           "  PGPASSWORD or ~/.pgpass\n";
}

int Init(const QStringList &options, DatabaseSettings settings, QTextStream &out, QTextStream &err)
{
    // The driver is fixed whatever the settings say. settings is a copy, so the caller's values
    // stay as they were.
    settings.Driver = QStringLiteral("QPSQL");
    // Looked for at any position before the options are parsed, so asking for help never reaches
    // the database.
    if (options.contains(u"--help")) {
        Usage(out);
        return 0;
    }
    // Options are read as pairs of name and value; "--host=db1" is not split here. With "--host
    // db1 --port", i = 0 takes the host, and i = 2 finds no value and stops. A repeated option
    // overwrites the earlier value.
    for (qsizetype i = 0; i < options.size(); i += 2) {
        const QString &option = options.at(i);
        if (i + 1 >= options.size()) {
            err << "db init: " << option << " needs a value; try: netset-cli db init --help\n";
            return kExitUsage;
        }
        const QString &value = options.at(i + 1);
        if (option == u"--host") {
            settings.Host = value;
        } else if (option == u"--port") {
            bool ok = false;
            settings.Port = value.toInt(&ok);
            // Accepts 1 to 65535; text that is no number fails through ok.
            if (!ok || settings.Port <= 0 || settings.Port > 65535) {
                err << "db init: not a port: " << value << "\n";
                return kExitUsage;
            }
        } else if (option == u"--name") {
            settings.Name = value;
        } else if (option == u"--user") {
            settings.User = value;
        } else {
            err << "db init: unknown option " << option << "; try: netset-cli db init --help\n";
            return kExitUsage;
        }
    }
    // libpq would fall back to a database named after the user; make the target explicit.
    if (settings.Name.isEmpty()) {
        err << "db init: no database named: set Name in section Database of NetSet.ini or pass "
               "--name\n";
        return kExitUsage;
    }
    TDM dm(settings);
    QString message;
    // Checked first, so a database that cannot be used is reported before any table is created.
    if (!dm.CheckDatabase(&message)) {
        err << "db init: " << message << "\n";
        return 1;
    }
    QSqlDatabase db = dm.Database();
    QString error;
    if (!CreateSchema(db, &error)) {
        err << "db init: " << settings.Description() << ": " << error << "\n";
        return 1;
    }
    out << "created AutoSetNet, PrintReport and ConfigLog in " << settings.Description() << "\n";
    return 0;
}

} // namespace

int RunDbCommand(const QStringList &args, const DatabaseSettings &settings, QTextStream &out,
                 QTextStream &err)
{
    // The empty test comes first because first() must not be called on an empty list; the message
    // below guards it in the same way.
    if (!args.isEmpty() && args.first() == u"init")
        return Init(args.mid(1), settings, out, err);
    err << "db: unknown verb " << (args.isEmpty() ? QStringLiteral("(none)") : args.first())
        << "; try: netset-cli db init --help\n";
    return kExitUsage;
}
