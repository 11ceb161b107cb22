/*
 * Finds the first configuration value that does not convert and words the error for it.
 * FirstBadValue's result is the detail that Message puts into its text.
 */
#include "workflow/FormatCheck.h"

#include "link/Unt_NetType.h"
#include "workflow/untRes.h"

namespace FormatCheck {

QString FirstBadValue(const QList<Value> &values)
{
    for (const Value &v : values) {
        // Stays false for a Form the switch does not handle, so such a value is reported as bad.
        bool ok = false;
        int port = 0;
        quint8 bytes[4];
        switch (v.Form) {
        case Value::Address:
            ok = IPTextToBytes(v.Text, bytes);
            break;
        case Value::PortOrEmpty:
            // Empty is accepted before any parsing; otherwise 65535 passes and 65536 fails.
            ok = v.Text.isEmpty() || (PortTextToInt(v.Text, &port) && port >= 0 && port <= 65535);
            break;
        case Value::Port:
            ok = PortTextToInt(v.Text, &port) && port >= 0 && port <= 65535;
            break;
        }
        if (!ok)
            return QStringLiteral("%1 \"%2\"").arg(v.Caption.trimmed(), v.Text);
    }
    return QString();
}

QString Message(const QString &detail)
{
    return detail.isEmpty() ? QString(untRes::sDataFormatError)
                            : untRes::sDataFormatDetail.arg(detail);
}

} // namespace FormatCheck
