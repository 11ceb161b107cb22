/*
 * Reads and writes settings as text through IniFile, converts that text to integers and booleans,
 * and supplies the program folder and the local addresses. The typed readers call ReadSetting and
 * hand its text to a converter; WriteSetting goes to NetSet.ini in the program folder. Problems
 * already reported are remembered for the life of the process.
 */
#include "workflow/untPublicFunction.h"

#include "workflow/IniFile.h"
#include "workflow/NetworkCards.h"
#include "workflow/ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QSet>

namespace {
const QString kAppSection = QStringLiteral("APPSet");
const QString kSettingsFile = QStringLiteral("NetSet.ini");

// Settings are read dozens of times a session: a file we refuse is told once, not at each key.
void ReportOnce(const QString &problem)
{
    // The mutex guards the set, so calls from several threads still print a given text once; a
    // different text is printed separately.
    static QMutex mutex;
    static QSet<QString> told;
    QMutexLocker lock(&mutex);
    if (told.contains(problem))
        return;
    told.insert(problem);
    qWarning("%s", problem.toUtf8().constData());
}
} // namespace

QString GetAppPath()
{
    return ProgramFolder::Current().Path();
}

QString ReadSetting(const QString &key, const QString &def, const QString &section,
                    const QString &fileName)
{
    const QString path = fileName.isEmpty() ? GetAppPath() + kSettingsFile : fileName;
    QString value, problem;
    if (!IniFile::Read(path, section.isEmpty() ? kAppSection : section, key, &value, &problem)) {
        // The problem text tells two cases apart: left empty, the section or key is absent and def
        // applies; filled, the read failed and the result is empty text instead of def.
        if (problem.isEmpty())
            return def;
        ReportOnce(problem);
        return QString();
    }
    return value;
}

void WriteSetting(const QString &key, const QString &value, const QString &section)
{
    // Silent by design, except for a file we refuse to touch at all.
    QString problem;
    const QString path = GetAppPath() + kSettingsFile;
    if (!IniFile::Write(path, section.isEmpty() ? kAppSection : section, key, value, &problem) &&
        QFileInfo(path).size() > IniFile::kMaxFileSize)
        ReportOnce(problem);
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
    // Numbers are tried first, so -1 and 2 are true and 0 is false; a word such as yes matches
    // nothing below and gives def.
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
    // The empty default makes an absent key fail the conversion, so def applies there just as it
    // does to text that is no number.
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
