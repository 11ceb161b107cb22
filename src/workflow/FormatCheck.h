#pragma once

#include <QList>
#include <QString>

// Which value of a configuration the device would not take, so that "数据格式错误,请检查" can
// say where to look: "数据格式错误,请检查：IP 地址 \"127.0.1.300\"".
namespace FormatCheck {

struct Value
{
    enum Kind
    {
        Address,     // dotted IPv4
        Port,        // 0..65535 as the editor reads it
        PortOrEmpty, // as a table cell reads it: empty is 0
    };
    QString Caption;
    QString Text;
    Kind Form;
};

// 'IP 地址 "127.0.1.300"' for the first value that does not convert; empty when all do.
QString FirstBadValue(const QList<Value> &values);
// The format message with the value that failed; the plain message when detail is empty.
QString Message(const QString &detail);

} // namespace FormatCheck
