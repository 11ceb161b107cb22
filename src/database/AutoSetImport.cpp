/*
 * Loads sheet rows into the AutoSetNet table, all or nothing. The header is resolved first, then
 * the cells are parsed, then a database write is begun and the stored rows are read, merged and
 * compared with the sheet's. Problems gather in one list, and a single entry stops the import
 * before the first statement that changes data. Once the write has begun, each way out has to end
 * it, by commit or by rollback. A dry run takes the same path up to the counts and then rolls
 * back.
 */
#include "database/AutoSetImport.h"

#include "database/AutoSetColumns.h"
#include "database/AutoSetWrite.h"
#include "database/Ipv4.h"
#include "database/untDM.h"
#include "sheets/SheetFile.h"
#include "workflow/untRes.h"

#include <QCoreApplication>
#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

namespace C = AutoSetColumns;

namespace {

// The row number must stay the second piece between spaces, in translations too: ImportRows sorts
// the problems by reading it back from there.
QString RowProblem(int row, const QString &text)
{
    return QCoreApplication::translate("AutoSetImport", "第 %1 行：%2").arg(row).arg(text);
}

QString Quoted(const QString &text)
{
    return QStringLiteral("“%1”").arg(text);
}

// A cell as the value of its column; false (problem set) when it does not read.
bool ParseCell(int column, const QString &cell, QVariant *value, QString *problem)
{
    // Names, device numbers and SysID keep their outer spaces as part of the value; elsewhere
    // spaces are dropped before the check.
    const QString text =
        column == C::DevName || column == C::DevNo || column == C::SysID ? cell : cell.trimmed();
    *value = QVariant();
    // An empty flag cell means false, unlike the other columns, where empty leaves the value
    // invalid and is later bound as null.
    if (column == C::IsSet) {
        const QString t = text.toLower();
        if (t.isEmpty() || t == u"0" || t == u"false" || t == u"否") {
            *value = false;
        } else if (t == u"1" || t == u"true" || t == u"是") {
            *value = true;
        } else {
            *problem =
                QCoreApplication::translate("AutoSetImport", "%1 %2 应为 1/0、true/false 或 是/否")
                    .arg(C::Caption(column), Quoted(text));
            return false;
        }
        return true;
    }
    if (text.isEmpty())
        return true;
    switch (column) {
    case C::Port:
    case C::ServerPort: {
        int port = 0;
        if (!PortTextToInt(text, &port)) {
            *problem = C::Caption(column) + u' ' + untRes::sAsBadPort.arg(text);
            return false;
        }
        *value = port;
        return true;
    }
    case C::IPAddr:
    case C::Gateway:
    case C::ServerIP:
        if (!Ipv4FromText(text)) {
            *problem = QCoreApplication::translate("AutoSetImport", "%1 %2 不是有效的 IP 地址")
                           .arg(C::Caption(column), Quoted(text));
            return false;
        }
        break;
    case C::SubnetMask: {
        const auto mask = Ipv4FromText(text);
        if (!mask || !IsNetmask(*mask)) {
            *problem = QCoreApplication::translate("AutoSetImport", "%1 %2 不是有效的子网掩码")
                           .arg(C::Caption(column), Quoted(text));
            return false;
        }
        break;
    }
    case C::DevID: {
        // Ten digits at most and no leading zero, so an ID has just one spelling and can be
        // compared as text: "0" and "42" pass, "042" does not. The length limit also keeps the
        // number well inside 64 bits for the range test below.
        bool ok = text.size() <= 10 && (text == u"0" || !text.startsWith(u'0'));
        for (const QChar c : text)
            ok = ok && c >= u'0' && c <= u'9';
        if (!ok || text.toULongLong() > 4294967295ull) {
            *problem = QCoreApplication::translate("AutoSetImport",
                                                   "%1 %2 不是 0 到 4294967295 之间的整数")
                           .arg(C::Caption(column), Quoted(text));
            return false;
        }
        break;
    }
    case C::MacAddr: {
        // Stored in the normal form, so that the same address written with ":" or in lower case
        // gives the same text.
        const QString mac = AutoSetImport::NormalMac(text);
        if (mac.isEmpty()) {
            *problem = QCoreApplication::translate("AutoSetImport",
                                                   "%1 %2 格式不对（应为 00-11-22-33-44-55）")
                           .arg(C::Caption(column), Quoted(text));
            return false;
        }
        *value = mac;
        return true;
    }
    default:
        break;
    }
    *value = text;
    return true;
}

// One data row on its way from the sheet to the statement. V first holds the parsed cells; in a
// merge it is then replaced by the stored values overlaid with them.
struct FileRow
{
    int Number = 0;
    C::Values V;
    int Existing = -1;  // index of the stored row it updates
    // Keeps a cell already reported as unreadable from being reported again as empty.
    QList<int> Refused; // columns whose cell did not read
};

// Placeholders by position: binding by name costs a look-up per value, and an import binds
// 120,000 of them.
QString Statement(const QString &verb, const QList<int> &columns)
{
    // For columns A and B the results are "insert into AutoSetNet(A,B)Values(?,?)" and "update
    // AutoSetNet set A=?,B=? where ID=?". Bind must be given the same list in the same order, and
    // an update needs its ID bound at the position after the last column.
    QStringList names, holders, sets;
    for (int c : columns) {
        names << C::Field(c);
        holders << QStringLiteral("?");
        sets << C::Field(c) + QStringLiteral("=?");
    }
    if (verb == u"insert")
        return QStringLiteral("insert into AutoSetNet(%1)Values(%2)")
            .arg(names.join(u','), holders.join(u','));
    return QStringLiteral("update AutoSetNet set %1 where ID=?").arg(sets.join(u','));
}

void Bind(QSqlQuery &query, const QList<int> &columns, const C::Values &values)
{
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const int c = columns[i];
        // An invalid value is replaced by the column's own null from C::Null.
        query.bindValue(int(i), values[c].isValid() ? values[c] : C::Null(c));
    }
}

} // namespace

QString AutoSetImport::NormalMac(const QString &text)
{
    const QString t = text.trimmed();
    // One separator is chosen for the whole text, so a mix such as "00:1A-2B:3C:4D:5E" splits into
    // five pieces and is refused.
    const QChar separator = t.contains(u':') ? u':' : u'-';
    const QStringList pieces = t.split(separator);
    if (pieces.size() != 6)
        return QString();
    QStringList out;
    for (const QString &piece : pieces) {
        bool ok = piece.size() == 2;
        const uint value = piece.toUInt(&ok, 16);
        // toUInt has overwritten ok, so the length is tested again; a lone "A" would otherwise
        // pass and come out as "0A".
        if (!ok || piece.size() != 2)
            return QString();
        out << QStringLiteral("%1").arg(value, 2, 16, QChar(u'0')).toUpper();
    }
    return out.join(u'-');
}

AutoSetImport::Outcome AutoSetImport::ImportFile(TDM &dm, const QString &fileName, Mode mode,
                                                 quint8 bindType, bool dryRun)
{
    // On a failed read the outcome goes back with Ok still false and only Error set.
    SheetRows rows;
    Outcome outcome;
    if (!SheetFile::Read(fileName, &rows, &outcome.Error))
        return outcome;
    return ImportRows(dm, rows, mode, bindType, dryRun);
}

AutoSetImport::Outcome AutoSetImport::ImportRows(TDM &dm, const SheetRows &rows, Mode mode,
                                                 quint8 bindType, bool dryRun)
{
    Outcome out;
    QStringList &problems = out.Problems;

    // The header: which column of the sheet is which column of the table.
    const int headerNumber = rows.isEmpty() ? 1 : rows.first().Number;
    const QStringList header = rows.isEmpty() ? QStringList() : rows.first().Cells;
    // Stays -1 for a sheet column with a blank heading; other headings that cannot be mapped end
    // the import below.
    QList<int> columnOf(header.size(), -1); // sheet column -> table column
    QList<int> present;                     // table columns the sheet has, in table order
    QHash<int, int> seen;
    for (qsizetype i = 0; i < header.size(); ++i) {
        if (header[i].trimmed().isEmpty()) {
            bool used = false;
            // Cells.value gives an empty string past the end of a short row, so rows of unequal
            // length can be searched. A column blank throughout is ignored, while one with data
            // needs a name.
            for (qsizetype r = 1; r < rows.size() && !used; ++r)
                used = !rows[r].Cells.value(i).trimmed().isEmpty();
            if (used)
                problems << RowProblem(
                    headerNumber,
                    QCoreApplication::translate("AutoSetImport", "第 %1 列有数据但没有列名")
                        .arg(i + 1));
            continue;
        }
        const int column = C::Find(header[i]);
        if (column < 0) {
            problems << RowProblem(headerNumber,
                                   QCoreApplication::translate("AutoSetImport", "未知的列名 %1")
                                       .arg(Quoted(header[i])));
            continue;
        }
        if (seen.contains(column)) {
            problems << RowProblem(headerNumber,
                                   QCoreApplication::translate("AutoSetImport", "列 %1 出现了两次")
                                       .arg(Quoted(C::Caption(column))));
            continue;
        }
        seen.insert(column, int(i));
        columnOf[i] = column;
    }
    // Walking the table's columns rather than the sheet's gives a fixed order, which the
    // statements and their bindings share.
    for (int c = 0; c < C::Count; ++c)
        if (seen.contains(c))
            present << c;
    // Rows are read by their header: with a wrong header their problems would only mislead.
    if (!problems.isEmpty())
        return out;
    if (rows.isEmpty() || present.isEmpty()) {
        problems << RowProblem(
            headerNumber,
            QCoreApplication::translate("AutoSetImport",
                                        "第一行应为列名（如 SysID、IPAddr 或 设备名称、IP 地址）"));
        return out;
    }
    // With a nonzero bindType only the MAC can be the key; with 0 either the device ID or the MAC
    // will do.
    if (!seen.contains(C::MacAddr) && (bindType != 0 || !seen.contains(C::DevID))) {
        problems << RowProblem(
            headerNumber,
            bindType != 0
                ? QCoreApplication::translate("AutoSetImport", "缺少列 %1（按 Mac 地址绑定）")
                      .arg(Quoted(C::Caption(C::MacAddr)))
                : QCoreApplication::translate("AutoSetImport", "缺少列 %1 或 %2")
                      .arg(Quoted(C::Caption(C::DevID)), Quoted(C::Caption(C::MacAddr))));
        return out;
    }

    // Every data row read; empty rows (spreadsheets keep some) are passed over.
    QList<FileRow> fileRows;
    // Tells a column missing from the sheet from one whose cells are empty: the first leaves
    // stored values alone, the second clears them.
    QList<bool> given(C::Count, false);
    for (int c : present)
        given[c] = true;
    for (qsizetype r = 1; r < rows.size(); ++r) {
        const SheetRow &sheetRow = rows[r];
        bool empty = true;
        for (const QString &cell : sheetRow.Cells)
            empty = empty && cell.trimmed().isEmpty();
        if (empty)
            continue;
        FileRow row;
        row.Number = sheetRow.Number;
        for (qsizetype i = 0; i < sheetRow.Cells.size(); ++i) {
            // Cells to the right of the header or under a blank heading belong to no table column.
            if (i >= columnOf.size() || columnOf[i] < 0)
                continue;
            QString problem;
            // Parsing goes on after a bad cell, so one run lists the problems of the whole sheet.
            if (!ParseCell(columnOf[i], sheetRow.Cells[i], &row.V[columnOf[i]], &problem)) {
                problems << RowProblem(row.Number, problem);
                row.Refused << columnOf[i];
            }
        }
        // A flag that did not read also becomes false here, which spares the row the checks meant
        // for enabled rows.
        if (given[C::IsSet] && !row.V[C::IsSet].isValid())
            row.V[C::IsSet] = false; // a missing trailing cell reads as empty
        fileRows << row;
    }
    if (fileRows.isEmpty() && problems.isEmpty()) {
        problems << RowProblem(headerNumber + 1,
                               QCoreApplication::translate("AutoSetImport", "文件中没有数据行"));
        return out;
    }

    // The database is first needed here, so mistakes in the header, or a sheet without data rows,
    // are reported without a connection.
    QSqlDatabase db = dm.Database();
    if (!db.isOpen()) {
        dm.CheckDatabase(&out.Error);
        return out;
    }
    const bool postgres = dm.Settings().IsPostgres();
    if (!BeginAutoSetWrite(db, postgres)) {
        out.Error = db.lastError().text();
        if (out.Error.isEmpty())
            out.Error = QCoreApplication::translate("AutoSetImport", "无法开始写入 AutoSetNet");
        return out;
    }
    // Leaves without writing: ends the transaction with a rollback and returns the problems or the
    // error gathered so far.
    auto abandon = [&]() {
        EndAutoSetWrite(db, false);
        return out;
    };
    QList<C::StoredRow> stored;
    if (!ReadRows(db, false, &stored, &out.Error))
        return abandon();

    // The rows as they will stand: a merged row keeps what the sheet does not give.
    if (mode == Mode::Merge) {
        QHash<QString, int> byKey;
        for (qsizetype i = stored.size() - 1; i >= 0; --i) {
            const C::Key key = C::RowKey(stored[i].V, bindType);
            if (!key.Text.isEmpty())
                byKey.insert(QString(key.ByMac ? u'M' : u'I') + key.Text, int(i));
        }
        for (FileRow &row : fileRows) {
            const C::Key key = C::RowKey(row.V, bindType);
            row.Existing = key.Text.isEmpty()
                               ? -1
                               : byKey.value(QString(key.ByMac ? u'M' : u'I') + key.Text, -1);
            if (row.Existing < 0)
                continue;
            // Columns the sheet has replace the stored value even when the cell is empty, so a
            // blank cell clears the field.
            C::Values merged = stored[row.Existing].V;
            for (int c : present)
                merged[c] = row.V[c];
            row.V = merged;
        }
    }
    // An updated row keeps its stored flag when the sheet has no IsSet column; only rows to be
    // added get the default.
    for (FileRow &row : fileRows)
        if (row.Existing < 0 && !given[C::IsSet])
            row.V[C::IsSet] = true; // a new row takes part, as an enrolled one does

    // Each row on its own, then the rows against each other and against the table.
    QHash<QString, int> keys, addresses;
    QHash<QString, int> storedAddresses;
    // Only stored rows that the sheet leaves untouched can clash. Updated rows are left out, so
    // two of them may swap addresses in one import: .1 becomes .2 and .2 becomes .1 without a
    // conflict. In a replace the map stays empty, because the old rows go.
    if (mode == Mode::Merge) {
        QSet<int> updated;
        for (const FileRow &row : fileRows)
            if (row.Existing >= 0)
                updated.insert(row.Existing);
        for (qsizetype i = 0; i < stored.size(); ++i) {
            const QString ip = stored[i].V[C::IPAddr].toString();
            if (!ip.isEmpty() && !updated.contains(int(i)) && !storedAddresses.contains(ip))
                storedAddresses.insert(ip, int(i));
        }
    }
    for (const FileRow &row : fileRows) {
        // The key is taken again because the merge may have changed the values it is built from.
        const C::Key key = C::RowKey(row.V, bindType);
        if (key.Text.isEmpty()) {
            problems << RowProblem(
                row.Number,
                bindType != 0
                    ? QCoreApplication::translate("AutoSetImport", "没有 %1（按 Mac 地址绑定）")
                          .arg(C::Caption(C::MacAddr))
                    : QCoreApplication::translate("AutoSetImport", "没有 %1，也没有 %2")
                          .arg(C::Caption(C::DevID), C::Caption(C::MacAddr)));
        } else {
            const QString k = QString(key.ByMac ? u'M' : u'I') + key.Text;
            if (keys.contains(k))
                problems << RowProblem(
                    row.Number, QCoreApplication::translate("AutoSetImport", "%1 与第 %2 行重复")
                                    .arg(C::KeyText(key))
                                    .arg(keys.value(k)));
            else
                keys.insert(k, row.Number);
        }
        // Tested on the merged values, so a sheet with only a key and IsSet can enable a stored
        // row whose network fields are already filled.
        if (row.V[C::IsSet].toBool()) {
            for (int c :
                 {C::IPAddr, C::SubnetMask, C::Gateway, C::ServerIP, C::Port, C::ServerPort})
                if (!row.V[c].isValid() && !row.Refused.contains(c))
                    problems << RowProblem(row.Number, QCoreApplication::translate(
                                                           "AutoSetImport", "已启用，但 %1 为空")
                                                           .arg(Quoted(C::Caption(c))));
        }
        const QString ip = row.V[C::IPAddr].toString();
        // Rows without an address are never duplicates of each other. Disabled rows that have one
        // are compared as well.
        if (ip.isEmpty())
            continue;
        if (addresses.contains(ip)) {
            problems << RowProblem(
                row.Number, QCoreApplication::translate("AutoSetImport", "%1 %2 与第 %3 行重复")
                                .arg(C::Caption(C::IPAddr), ip)
                                .arg(addresses.value(ip)));
        } else {
            addresses.insert(ip, row.Number);
            if (storedAddresses.contains(ip)) {
                const C::StoredRow &other = stored[storedAddresses.value(ip)];
                problems << RowProblem(
                    row.Number,
                    QCoreApplication::translate("AutoSetImport", "%1 %2 已是表中另一行（%3）的地址")
                        .arg(C::Caption(C::IPAddr), ip, C::KeyText(C::RowKey(other.V, bindType))));
            }
        }
    }
    // Problems come in row order, whatever check found them.
    std::stable_sort(problems.begin(), problems.end(), [](const QString &a, const QString &b) {
        // From "第 12 行：…" the piece after the first space is "12". The sort is stable, so the
        // problems of one row keep the order in which they were found.
        auto number = [](const QString &p) { return p.section(u' ', 1, 1).toInt(); };
        return number(a) < number(b);
    });
    if (!problems.isEmpty())
        return abandon();

    // Counted before anything is written, so a dry run reports the same figures as the real
    // import. In a replace no row has Existing set, so all of them count as added.
    for (const FileRow &row : fileRows)
        (row.Existing >= 0 ? out.Updated : out.Added) += 1;
    if (mode == Mode::Replace)
        out.Removed = int(stored.size());
    if (dryRun) {
        EndAutoSetWrite(db, false);
        out.Ok = true;
        return out;
    }

    QSqlQuery query(db);
    bool ok = true;
    // Part of the same transaction as the inserts: a failure further down brings the old rows
    // back.
    if (mode == Mode::Replace)
        ok = query.exec(QStringLiteral("delete from AutoSetNet"));
    // A new row needs its default flag written even when the sheet has no such column. The update
    // below uses present alone and so leaves the stored flag untouched.
    QList<int> insertColumns = present;
    if (!given[C::IsSet])
        insertColumns.prepend(C::IsSet);
    QSqlQuery insert(db), update(db);
    ok = ok && insert.prepare(Statement(QStringLiteral("insert"), insertColumns));
    ok = ok && update.prepare(Statement(QStringLiteral("update"), present));
    // Stops at the first failing statement, whose error is kept for the caller.
    for (qsizetype i = 0; ok && i < fileRows.size(); ++i) {
        const FileRow &row = fileRows[i];
        if (row.Existing >= 0) {
            Bind(update, present, row.V);
            // The position after the last column is the placeholder of "where ID=?"; with three
            // columns, at 0 to 2, the ID goes to 3.
            update.bindValue(int(present.size()), stored[row.Existing].ID);
            ok = update.exec();
            if (!ok)
                out.Error = update.lastError().text();
        } else {
            Bind(insert, insertColumns, row.V);
            ok = insert.exec();
            if (!ok)
                out.Error = insert.lastError().text();
        }
    }
    if (!ok && out.Error.isEmpty())
        out.Error = query.lastError().text();
    // Both statements are released before the transaction ends, since an active one can block a
    // commit on some databases.
    insert.finish();
    update.finish();
    // When the commit fails, its error is read before the rollback, which could replace it. The
    // counts go back to zero because nothing was kept.
    if (!ok || !EndAutoSetWrite(db, true)) {
        if (ok)
            out.Error = db.lastError().text();
        EndAutoSetWrite(db, false);
        out.Added = out.Updated = out.Removed = 0;
        return out;
    }
    out.Ok = true;
    return out;
}
