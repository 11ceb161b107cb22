/*
 * Gives chosen AutoSetNet rows consecutive IPv4 addresses, either all of them or none. The
 * arguments are checked first, without the database; then a write is begun, the table is read, and
 * the range and the present holders of addresses are checked before the first update. Refusals
 * collect in Problems and database failures go to Error, while Ok is set only once the write has
 * been ended successfully. Rows and listed devices are matched through the keys of AutoSetColumns,
 * so both sides must use the same bind type.
 */
#include "database/AutoSetAssign.h"

#include "database/AutoSetColumns.h"
#include "database/AutoSetWrite.h"
#include "database/Ipv4.h"
#include "database/untDM.h"

#include <QCoreApplication>
#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

namespace C = AutoSetColumns;

AutoSetAssign::Outcome AutoSetAssign::Assign(TDM &dm, const QList<QVariant> &ids,
                                             const AddressAssignment &a,
                                             const QList<DeviceRecord> &listed, quint8 bindType)
{
    Outcome out;
    // A reference into out, so each message added here is part of whatever is returned later.
    QStringList &problems = out.Problems;
    const auto from = Ipv4FromText(a.From.trimmed());
    if (!from)
        problems << QCoreApplication::translate("AutoSetAssign", "起始地址 “%1” 不是有效的 IP 地址")
                        .arg(a.From);
    // Step 0 would give every row the same address, and a negative step would turn into a huge
    // number in the unsigned arithmetic below.
    if (a.Step < 1)
        problems << QCoreApplication::translate("AutoSetAssign", "步长应为 1 或更大");
    // Stays unset when no mask is given; that later decides both where the range comes from and
    // whether SubnetMask is written.
    std::optional<quint32> givenMask;
    if (!a.Mask.trimmed().isEmpty()) {
        givenMask = Ipv4FromText(a.Mask.trimmed());
        if (!givenMask || !IsNetmask(*givenMask))
            problems << QCoreApplication::translate("AutoSetAssign",
                                                    "子网掩码 “%1” 不是有效的子网掩码")
                            .arg(a.Mask);
    }
    for (const QString *address : {&a.Gateway, &a.ServerIP})
        if (!address->trimmed().isEmpty() && !Ipv4FromText(address->trimmed()))
            problems << QCoreApplication::translate("AutoSetAssign", "“%1” 不是有效的 IP 地址")
                            .arg(*address);
    // -1 passes as "keep", while 0 is a value that gets written.
    for (int port : {a.Port, a.ServerPort})
        if (port < -1 || port > 65535)
            problems << QCoreApplication::translate("AutoSetAssign", "端口 %1 不在 0 到 65535 之间")
                            .arg(port);
    // The code below takes the first selected row and size() - 1, so an empty selection has to
    // stop here.
    if (ids.isEmpty())
        problems << QCoreApplication::translate("AutoSetAssign", "没有选中的行");
    if (!problems.isEmpty())
        return out;

    QSqlDatabase db = dm.Database();
    if (!db.isOpen()) {
        dm.CheckDatabase(&out.Error);
        return out;
    }
    // Begun before the table is read, so the check for taken addresses and the updates belong to
    // one transaction. From here on every way out has to end it.
    if (!BeginAutoSetWrite(db, dm.Settings().IsPostgres())) {
        out.Error = db.lastError().text();
        return out;
    }
    auto abandon = [&]() {
        EndAutoSetWrite(db, false);
        return out;
    };
    QList<C::StoredRow> stored;
    if (!C::ReadRows(db, false, &stored, &out.Error))
        return abandon();
    // IDs are compared as text, so the caller's QVariant need not have the same number type as the
    // one the driver returns.
    QHash<QString, int> byId;
    for (qsizetype i = 0; i < stored.size(); ++i)
        byId.insert(stored[i].ID.toString(), int(i));
    // Positions in stored, in the caller's order, which is the order of the addresses. chosen
    // holds the same positions for quick lookup and catches an ID given twice, which would
    // otherwise use up two addresses for one row.
    QList<int> selected;
    QSet<int> chosen;
    for (const QVariant &id : ids) {
        const int i = byId.value(id.toString(), -1);
        if (i < 0)
            problems << QCoreApplication::translate("AutoSetAssign", "表中没有 ID 为 %1 的行")
                            .arg(id.toString());
        else if (chosen.contains(i))
            problems << QCoreApplication::translate("AutoSetAssign", "ID 为 %1 的行选了两次")
                            .arg(id.toString());
        else {
            selected << i;
            chosen.insert(i);
        }
    }
    if (!problems.isEmpty())
        return abandon();

    // The range: from the given mask, else the first row's own.
    const QString firstMask = stored[selected.first()].V[C::SubnetMask].toString();
    const auto rowMask = Ipv4FromText(firstMask);
    // A mask given by the caller wins. The first row's own mask counts only if it is a valid
    // netmask, and the masks of the other selected rows are not looked at.
    const std::optional<quint32> mask =
        givenMask ? givenMask : (rowMask && IsNetmask(*rowMask) ? rowMask : std::nullopt);
    if (!mask) {
        problems << QCoreApplication::translate("AutoSetAssign",
                                                "没有子网掩码，无法确定网段：请给出子网掩码");
        return abandon();
    }
    const quint32 network = *from & *mask;
    const quint32 broadcast = network | ~*mask;
    // A /31 or /32 has no network and broadcast addresses of its own.
    const bool tiny = (~*mask) <= 1;
    // Without this exception a /32 would end up with its first host above its last, and no address
    // would pass.
    const quint32 firstHost = tiny ? network : network + 1;
    const quint32 lastHost = tiny ? broadcast : broadcast - 1;
    if (*from < firstHost || *from > lastHost) {
        problems << QCoreApplication::translate("AutoSetAssign",
                                                "起始地址 %1 不是网段 %2 中的主机地址")
                        .arg(Ipv4ToText(*from), Ipv4ToText(network));
        return abandon();
    }
    const quint64 last = quint64(*from) + quint64(a.Step) * quint64(selected.size() - 1);
    if (last > lastHost) {
        problems << QCoreApplication::translate(
                        "AutoSetAssign",
                        "从 %1 起、步长 %2 分配 %3 个地址，会超出网段的最后一个主机 %4")
                        .arg(Ipv4ToText(*from))
                        .arg(a.Step)
                        .arg(selected.size())
                        .arg(Ipv4ToText(lastHost));
        return abandon();
    }

    // Who else holds an address: rows outside the selection, and listed devices not bound to a
    // selected row.
    QHash<QString, QString> holders;
    // Selected rows are left out because their old addresses are about to be replaced, so the new
    // range may overlap them. The first holder found is kept, which is the row with the lowest ID.
    for (qsizetype i = 0; i < stored.size(); ++i) {
        const QString ip = stored[i].V[C::IPAddr].toString();
        if (!chosen.contains(int(i)) && !ip.isEmpty() && !holders.contains(ip))
            holders.insert(ip, QCoreApplication::translate("AutoSetAssign", "表中的 %1")
                                   .arg(C::KeyText(C::RowKey(stored[i].V, bindType))));
    }
    QSet<QString> selectedKeys;
    for (int i : selected)
        selectedKeys.insert(C::RowKey(stored[i].V, bindType).Text);
    // A listed device with the key of a selected row is the one that row describes, so its present
    // address does not stand in the way. Table rows were entered first and are the ones named when
    // both hold an address.
    for (const DeviceRecord &d : listed) {
        const C::Key key = C::DeviceKey(d.MacAddr, d.DevID, bindType);
        if (!selectedKeys.contains(key.Text) && !d.IPAddr.isEmpty() && !holders.contains(d.IPAddr))
            holders.insert(d.IPAddr, QCoreApplication::translate("AutoSetAssign", "列表中的设备 %1")
                                         .arg(C::KeyText(key)));
    }
    const QString gateway = a.Gateway.trimmed();
    for (qsizetype n = 0; n < selected.size(); ++n) {
        const QString ip = Ipv4ToText(*from + quint32(a.Step) * quint32(n));
        const C::Values &v = stored[selected[n]].V;
        // The gateway the row will have after the update: the new one if given, else its own.
        const QString rowGateway = gateway.isEmpty() ? v[C::Gateway].toString() : gateway;
        const QString who = C::KeyText(C::RowKey(v, bindType));
        if (holders.contains(ip))
            problems << QCoreApplication::translate("AutoSetAssign", "%1 的新地址 %2 已被%3使用")
                            .arg(who, ip, holders.value(ip));
        else if (ip == rowGateway)
            problems << QCoreApplication::translate("AutoSetAssign", "%1 的新地址 %2 是默认网关")
                            .arg(who, ip);
        // Added even for a row with a problem, so the list stays in step with selected; it is
        // emptied below if anything was refused.
        out.Addresses << ip;
    }
    if (!problems.isEmpty()) {
        out.Addresses.clear();
        return abandon();
    }

    // Only given values enter the statement. A mask and a port, for example, make
    // "IPAddr=:IPAddr,SubnetMask=:SubnetMask,Port=:Port". The conditions here and at the bindings
    // below must stay the same, or placeholders and values no longer match.
    QStringList sets{QStringLiteral("IPAddr=:IPAddr")};
    if (givenMask)
        sets << QStringLiteral("SubnetMask=:SubnetMask");
    if (!gateway.isEmpty())
        sets << QStringLiteral("Gateway=:Gateway");
    if (!a.ServerIP.trimmed().isEmpty())
        sets << QStringLiteral("ServerIP=:ServerIP");
    if (a.Port >= 0)
        sets << QStringLiteral("Port=:Port");
    if (a.ServerPort >= 0)
        sets << QStringLiteral("ServerPort=:ServerPort");
    QSqlQuery update(db);
    bool ok = update.prepare(
        QStringLiteral("update AutoSetNet set %1 where ID=:ID").arg(sets.join(u',')));
    // Prepared once and run per row; the first failure ends the loop with ok false.
    for (qsizetype n = 0; ok && n < selected.size(); ++n) {
        update.bindValue(QStringLiteral(":IPAddr"), out.Addresses[n]);
        if (givenMask)
            update.bindValue(QStringLiteral(":SubnetMask"), Ipv4ToText(*givenMask));
        if (!gateway.isEmpty())
            update.bindValue(QStringLiteral(":Gateway"), gateway);
        if (!a.ServerIP.trimmed().isEmpty())
            update.bindValue(QStringLiteral(":ServerIP"), a.ServerIP.trimmed());
        if (a.Port >= 0)
            update.bindValue(QStringLiteral(":Port"), a.Port);
        if (a.ServerPort >= 0)
            update.bindValue(QStringLiteral(":ServerPort"), a.ServerPort);
        update.bindValue(QStringLiteral(":ID"), stored[selected[n]].ID);
        ok = update.exec();
    }
    // The error has to be read before finish, which resets it, and the statement is finished
    // before the transaction ends.
    if (!ok)
        out.Error = update.lastError().text();
    update.finish();
    // When an update failed, the write is not ended with true at all. When ending it failed, the
    // text comes from the connection and is taken before the second call can replace it.
    if (!ok || !EndAutoSetWrite(db, true)) {
        if (ok)
            out.Error = db.lastError().text();
        EndAutoSetWrite(db, false);
        out.Addresses.clear();
        return out;
    }
    out.Ok = true;
    return out;
}
