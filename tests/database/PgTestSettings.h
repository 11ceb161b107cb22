#pragma once

#include "database/untDM.h"

// The PostgreSQL server of a test run, from NETSET_TEST_PG: "host=127.0.0.1 port=5432 dbname=x
// user=y"
inline DatabaseSettings PostgresSettings(const QString &conninfo)
{
    DatabaseSettings s;
    s.Driver = QStringLiteral("QPSQL");
    for (const QString &pair : conninfo.split(u' ', Qt::SkipEmptyParts)) {
        const QString key = pair.section(u'=', 0, 0);
        const QString value = pair.section(u'=', 1);
        if (key == u"host")
            s.Host = value;
        else if (key == u"port")
            s.Port = value.toInt();
        else if (key == u"dbname")
            s.Name = value;
        else if (key == u"user")
            s.User = value;
    }
    return s;
}
