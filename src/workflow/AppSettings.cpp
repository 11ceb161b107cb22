/*
 * Loads the window's settings into one value, with a fallback passed for every key, and stores
 * three of them back. The code page is only read as text here; it takes effect when ApplyCodePage
 * is called.
 */
#include "workflow/AppSettings.h"

#include "link/DeviceText.h"
#include "workflow/untPublicFunction.h"

#include <algorithm>

AppSettings AppSettings::Read()
{
    AppSettings s;
    s.AutoEnrol = ReadBoolSetting(QStringLiteral("AutoBiud"), true);
    // The cast keeps the low byte, so a stored 256 reads as 0.
    s.BindType = quint8(ReadIntSetting(QStringLiteral("BindType"), 0));
    s.SetOptions = ReadIntSetting(QStringLiteral("SetOptions"), 0);
    s.CommTypeNextPrompted = ReadBoolSetting(QStringLiteral("CommuniTypeNextPrompted"), true);
    s.CommType = quint8(ReadIntSetting(QStringLiteral("CommuniType"), 0));
    s.BatchPreview = ReadBoolSetting(QStringLiteral("BatchPreview"), true);
    s.VerifyAfterWrite = ReadBoolSetting(QStringLiteral("VerifyAfterWrite"), true);
    // A stored 0 gives 1 and a stored 40 gives 16.
    s.TcpParallel =
        std::clamp(ReadIntSetting(QStringLiteral("TcpParallel"), 1), 1, kMaxTcpParallel);
    s.CodePage =
        ReadSetting(QStringLiteral("CodePage"), QString(), QStringLiteral("Network")).trimmed();
    return s;
}

void AppSettings::Write() const
{
    WriteSetting(QStringLiteral("AutoBiud"), BoolToSetting(AutoEnrol));
    WriteSetting(QStringLiteral("BindType"), QString::number(BindType));
    WriteSetting(QStringLiteral("SetOptions"), QString::number(SetOptions));
}

bool AppSettings::ApplyCodePage() const
{
    QString why;
    if (DeviceText::ApplyCodePageSetting(CodePage, &why))
        return true;
    // Passed through "%s" so that a percent sign in the text is not read as a format.
    qWarning("%s", why.toUtf8().constData());
    return false;
}
