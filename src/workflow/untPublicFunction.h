#pragma once

#include <QString>
#include <QStringList>

// Program folder and settings. Settings live in NetSet.ini beside the program, section APPSet.

// The program folder with a trailing separator: the folder named by NETSET_HOME, else the
// executable's folder, or for an installed program the per-user data folder (ProgramFolder).
QString GetAppPath();

// Text stored under key, or def when the section or key is absent; empty text on a failure
// (a settings file above IniFile::kMaxFileSize is refused, told once on standard error).
// section empty: APPSet. fileName empty: NetSet.ini in the program folder; else a full path.
QString ReadSetting(const QString &key, const QString &def = QString(),
                    const QString &section = QString(), const QString &fileName = QString());

// Stores value under key in NetSet.ini; a failure is ignored, and leaves the file as it was.
void WriteSetting(const QString &key, const QString &value, const QString &section = QString());

// Conversions with the key's own default: integers as decimal text; booleans as a number
// (non-zero is true) or True/False in any case.
int SettingToInt(const QString &text, int def);
bool SettingToBool(const QString &text, bool def);
QString BoolToSetting(bool value); // "-1" / "0"

int ReadIntSetting(const QString &key, int def, const QString &section = QString());
bool ReadBoolSetting(const QString &key, bool def, const QString &section = QString());

// The IPv4 addresses of this host's usable network cards (the cards a search goes out on, see
// NetworkCards.h), in card order, joined by ", "; " " when there is none. When list is given it
// receives one item each.
QString GetLocalIPList(QStringList *list = nullptr);
