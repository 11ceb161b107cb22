/*
 * Compares the settings written to a device with those it reports, and words the result for a
 * tooltip. DifferingFields collects each mismatch with both values as text, and
 * VerifyFailedToolTip joins that list into one line. An empty list means that every compared field
 * agrees.
 */
#include "workflow/WriteVerification.h"

#include <QCoreApplication>
#include <QStringList>

#include <array>

namespace {

bool SameAddress(const QString &written, const QString &reported)
{
    std::array<quint8, 4> a{};
    std::array<quint8, 4> b{};
    if (IPTextToBytes(written, a.data()) && IPTextToBytes(reported, b.data()))
        return a == b;
    // Reached when at least one text is not a convertible address; two identical texts still count
    // as equal.
    return written == reported;
}

} // namespace

QList<FieldDifference> DifferingFields(const ConfigValues &written, const DeviceRecord &reported)
{
    QList<FieldDifference> differences;
    auto address = [&](VerifiedField field, const char16_t *caption, const QString &w,
                       const QString &r) {
        if (!SameAddress(w, r))
            differences << FieldDifference{field, QString::fromUtf16(caption), w, r};
    };
    // Ports compare as numbers and become text only for the report: 5000 against 5001 is listed as
    // "5000" and "5001".
    auto port = [&](VerifiedField field, const char16_t *caption, int w, int r) {
        if (w != r)
            differences << FieldDifference{field, QString::fromUtf16(caption), QString::number(w),
                                           QString::number(r)};
    };
    // The order of these calls is the order of the list, and so of the tooltip.
    address(VerifiedField::IPAddr, u"IP 地址", written.IPAddr, reported.IPAddr);
    address(VerifiedField::SubnetMask, u"子网掩码", written.SubnetMask, reported.SubnetMask);
    address(VerifiedField::Gateway, u"默认网关", written.Gateway, reported.Gateway);
    port(VerifiedField::Port, u"设备端口号", written.Port, reported.Port);
    address(VerifiedField::ServerIP, u"服务器IP", written.ServerIP, reported.ServerIP);
    port(VerifiedField::ServerPort, u"服务器端口号", written.ServerPort, reported.ServerPort);
    return differences;
}

QString VerifyFailedToolTip(const QList<FieldDifference> &differences)
{
    QStringList parts;
    // The three values go in with a single arg() call, so a "%2" inside a value is not taken for a
    // placeholder. Several fields are separated by "；".
    for (const FieldDifference &d : differences)
        parts << QCoreApplication::translate("WriteVerification", "%1 写入 %2，设备报告 %3")
                     .arg(d.Caption, d.Written, d.Reported);
    return QCoreApplication::translate("WriteVerification", "验证失败：") +
           parts.join(QStringLiteral("；"));
}

QString VerifyNoReportToolTip()
{
    return QCoreApplication::translate("WriteVerification", "验证失败：设备在时限内未报告");
}
