#include "workflow/untPublicFunction.h"

#include "workflow/IniFile.h"
#include "workflow/NetworkCards.h"

#include <QCoreApplication>
#include <QDir>

namespace {
const QString kAppSection = QStringLiteral("APPSet");
const QString kSettingsFile = QStringLiteral("NetSet.ini");
} // namespace

QString GetAppPath()
{
    QString dir = qEnvironmentVariable("NETSET_HOME");
    if (dir.isEmpty())
        dir = QCoreApplication::applicationDirPath();
    if (dir.isEmpty())
        dir = QDir::currentPath();
    dir = QDir::cleanPath(QDir(dir).absolutePath());
    if (!dir.endsWith(u'/'))
        dir += u'/';
    return dir;
}

QString ReadSetting(const QString &key, const QString &def, const QString &section,
                    const QString &fileName)
{
    const QString path = fileName.isEmpty() ? GetAppPath() + kSettingsFile : fileName;
    QString value;
    if (!IniFile::Read(path, section.isEmpty() ? kAppSection : section, key, &value))
        return def;
    return value;
}

void WriteSetting(const QString &key, const QString &value, const QString &section)
{
    IniFile::Write(GetAppPath() + kSettingsFile, section.isEmpty() ? kAppSection : section, key,
                   value);
}

int SettingToInt(const QString &text, int def)
{
    bool ok = false;
    int v = text.trimmed().toInt(&ok);
    return ok ? v : def;
}

bool SettingToBool(const QString &text, bool def)
{
    const QString t = text.trimmed();
    bool ok = false;
    qlonglong v = t.toLongLong(&ok);
    if (ok)
        return v != 0;
    if (t.compare(u"true", Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(u"false", Qt::CaseInsensitive) == 0)
        return false;
    return def;
}

QString BoolToSetting(bool value)
{
    return value ? QStringLiteral("-1") : QStringLiteral("0");
}

int ReadIntSetting(const QString &key, int def, const QString &section)
{
    return SettingToInt(ReadSetting(key, QString(), section), def);
}

bool ReadBoolSetting(const QString &key, bool def, const QString &section)
{
    return SettingToBool(ReadSetting(key, QString(), section), def);
}

QString GetLocalIPList(QStringList *list)
{
    // The same cards a search goes out on.
    const QStringList addresses = CardAddresses(SystemUsableCards());
    if (list)
        *list = addresses;
    return addresses.isEmpty() ? QStringLiteral(" ") : addresses.join(QStringLiteral(", "));
}
