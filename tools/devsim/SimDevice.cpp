/*
 * Builds the simulated devices from generated defaults and a JSON file, then turns each one into
 * the frames it sends and the state it reports. LoadDevices starts an entry from GeneratedDevice
 * for its position and lays the JSON keys over it. ApplyConfig later writes a configuration
 * command into the same record and name bytes that SearchFrames, KeyField and StateJson read, so
 * the next frames show the new values. The JSON helpers report problems as text, and an empty text
 * means success.
 */
#include "SimDevice.h"

#include "link/DeviceText.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <cmath>
#include <cstring>

namespace {

// The pointer aims into the frame's own buffer: it is good only while the frame lives unchanged,
// and the caller must have checked the frame's length first.
const quint8 *Bytes(const QByteArray &frame, int offset)
{
    return reinterpret_cast<const quint8 *>(frame.constData()) + offset;
}

// The high byte comes first: bytes 0x01 0xF6 give 1 * 256 + 246 = 502. The quint8 casts keep bytes
// from 0x80 up from turning negative where char is signed.
int Read16(const QByteArray &frame, int offset)
{
    return quint8(frame[offset]) * 256 + quint8(frame[offset + 1]);
}

QString MacOfIndex(int index)
{
    // Counting starts at 1 and fills the low three bytes: index 0 ends in 00 00 01, index 255 in
    // 00 01 00. The leading 0x02 marks a locally administered address, so it cannot clash with a
    // vendor's.
    const quint32 n = quint32(index + 1);
    const quint8 mac[6] = {0x02, 0x00, 0x00, quint8(n >> 16), quint8(n >> 8), quint8(n)};
    return BytesToMacText(mac);
}

// Spaces between the digits are allowed. An odd number of digits gives nullopt, since the last
// byte would be incomplete.
std::optional<QByteArray> HexBytes(const QString &text)
{
    QString digits = text;
    digits.remove(u' ');
    if (digits.size() % 2 != 0)
        return std::nullopt;
    // fromHex skips characters it does not know instead of failing, so a wrong letter has to be
    // caught before the conversion.
    for (QChar c : digits)
        if (!c.isDigit() && !(c.toLower() >= u'a' && c.toLower() <= u'f'))
            return std::nullopt;
    return QByteArray::fromHex(digits.toLatin1());
}

// Checks one device object and applies it over `device`; returns an error text or nothing.
QString ApplyJson(const QJsonObject &object, SimDevice &device)
{
    // A key that is read further down must also be listed here, or a file using it is refused.
    static const QSet<QString> known = {
        "name",      "nameHex", "mac",        "ip",          "mask",           "gateway",
        "serverIp",  "port",    "serverPort", "flags",       "baudIndex",      "devId",
        "tailHex",   "ipMode",  "search",     "shortReport", "configResult",   "configReply",
        "replyFrom", "tcp",     "tcpSplitAt", "configKey",   "configsApplied", "afterConfig",
        "tcpListen",
    };
    for (auto it = object.begin(); it != object.end(); ++it)
        if (!known.contains(it.key()))
            return QStringLiteral("unknown key \"%1\"").arg(it.key());

    // A missing key is no error and leaves the target at the value it already has.
    auto integer = [&](const char *key, double low, double high, auto &target) -> QString {
        if (!object.contains(QLatin1String(key)))
            return {};
        const QJsonValue v = object.value(QLatin1String(key));
        // JSON numbers are doubles, which hold every 32-bit integer exactly, so a full-range devId
        // survives. A fraction such as 502.5 differs from its floor and is refused.
        const double d = v.toDouble(-1);
        if (!v.isDouble() || d != std::floor(d) || d < low || d > high)
            return QStringLiteral("\"%1\" must be an integer from %2 to %3")
                .arg(QLatin1String(key))
                .arg(low, 0, 'f', 0)
                .arg(high, 0, 'f', 0);
        target = static_cast<std::remove_reference_t<decltype(target)>>(d);
        return {};
    };
    // Callers that need to know whether the key was there pass a null string: an absent key leaves
    // it null and the matching block is skipped.
    auto text = [&](const char *key, QString *target) -> QString {
        if (!object.contains(QLatin1String(key)))
            return {};
        if (!object.value(QLatin1String(key)).isString())
            return QStringLiteral("\"%1\" must be a string").arg(QLatin1String(key));
        *target = object.value(QLatin1String(key)).toString();
        return {};
    };
    // The value already in the record is checked too when the key is missing, so a bad default is
    // reported under that key's name. The target is written only after the check.
    auto address = [&](const char *key, QString *target) -> QString {
        QString value = *target;
        if (QString e = text(key, &value); !e.isEmpty())
            return e;
        quint8 bytes[4];
        if (!IPTextToBytes(value, bytes))
            return QStringLiteral("\"%1\": \"%2\" is not an IPv4 address")
                .arg(QLatin1String(key), value);
        *target = value;
        return {};
    };
    // Gives the position of the word in names. That number is later cast to an enum, so the lists
    // below must keep the order of the enum: "both" is at 2, the value of Search::Both.
    auto choice = [&](const char *key, const QStringList &names, int *target) -> QString {
        QString value;
        if (QString e = text(key, &value); !e.isEmpty() || value.isNull())
            return e;
        const int i = int(names.indexOf(value));
        if (i < 0)
            return QStringLiteral("\"%1\" must be one of %2")
                .arg(QLatin1String(key), names.join(u'|'));
        *target = i;
        return {};
    };

    DeviceRecord &r = device.Record;
    QString error;
    QString name;
    if (!(error = text("name", &name)).isEmpty())
        return error;
    if (!name.isNull()) {
        // The limit counts encoded bytes, not characters of the text.
        device.NameBytes = DeviceText::Encode(name);
        if (device.NameBytes.size() > 16)
            return QStringLiteral("\"name\" takes more than 16 bytes");
    }
    QString nameHex;
    if (!(error = text("nameHex", &nameHex)).isEmpty())
        return error;
    // This comes after "name", so when both keys are given the raw bytes win.
    if (!nameHex.isNull()) {
        const auto bytes = HexBytes(nameHex);
        if (!bytes || bytes->size() > 16)
            return QStringLiteral("\"nameHex\" must be at most 16 bytes of hex");
        device.NameBytes = *bytes;
    }
    QString mac;
    if (!(error = text("mac", &mac)).isEmpty())
        return error;
    if (!mac.isNull()) {
        const QStringList pieces = mac.split(u'-');
        bool good = pieces.size() == 6;
        // A piece may have a single digit: "2" is padded to "02" for the check.
        for (const QString &p : pieces)
            good = good && !p.isEmpty() && p.size() <= 2 && HexBytes(p.rightJustified(2, u'0'));
        if (!good)
            return QStringLiteral("\"mac\": \"%1\" is not six hex pairs joined by -").arg(mac);
        quint8 bytes[6];
        // Going to bytes and back gives the record the one spelling that BytesToMacText produces,
        // whatever letter case the file used.
        MacTextToBytes(mac, bytes);
        r.MacAddr = BytesToMacText(bytes);
    }
    QString tail;
    if (!(error = text("tailHex", &tail)).isEmpty())
        return error;
    if (!tail.isNull()) {
        const auto bytes = HexBytes(tail);
        if (!bytes || bytes->size() > 7)
            return QStringLiteral("\"tailHex\" must be at most 7 bytes of hex");
        // Cleared first, so a short tail ends in zeros: "0102" gives 01 02 and then zero bytes.
        r.TailBytes.fill(0);
        std::memcpy(r.TailBytes.data(), bytes->constData(), bytes->size());
    }
    QString key;
    if (!(error = text("configKey", &key)).isEmpty())
        return error;
    if (!key.isNull()) {
        device.ConfigKey = DeviceText::Encode(key);
        if (device.ConfigKey->size() > 16)
            return QStringLiteral("\"configKey\" takes more than 16 bytes");
    }
    // choice() writes plain ints, so the enums are copied out here and cast back at the end.
    // Starting from the present values lets a missing key keep its setting.
    int search = int(device.SearchReply), from = device.ReplyFromNew ? 1 : 0,
        tcp = int(device.TcpMode), after = int(device.After), listen = int(device.Listen);
    // All the checks run, in this order, before the first error is returned. Good values are
    // therefore already stored when another key fails, and the caller must drop the device on an
    // error.
    const QStringList checks = {
        address("ip", &r.IPAddr),
        address("mask", &r.SubnetMask),
        address("gateway", &r.Gateway),
        address("serverIp", &r.ServerIP),
        integer("port", 0, 65535, r.Port),
        integer("serverPort", 0, 65535, r.ServerPort),
        integer("flags", 0, 255, r.Flags),
        integer("baudIndex", 0, 255, r.BaudIndex),
        integer("devId", 0, 4294967295.0, r.DevID),
        integer("ipMode", 0, 255, device.IPMode),
        integer("shortReport", 0, kReportImageSize, device.ShortReport),
        integer("configResult", 0, 255, device.ConfigResult),
        integer("tcpSplitAt", 1, kReportImageSize - 1, device.TcpSplitAt),
        choice("search", {"report", "announce", "both", "none"}, &search),
        choice("replyFrom", {"old", "new"}, &from),
        choice("tcp", {"answer", "silent", "close", "split"}, &tcp),
        choice("afterConfig", {"apply", "keep", "silent"}, &after),
        choice("tcpListen", {"new", "old"}, &listen),
    };
    for (const QString &e : checks)
        if (!e.isEmpty())
            return e;
    if (object.contains(QLatin1String("configReply"))) {
        if (!object.value(QLatin1String("configReply")).isBool())
            return QStringLiteral("\"configReply\" must be true or false");
        device.ConfigReply = object.value(QLatin1String("configReply")).toBool();
    }
    device.SearchReply = SimDevice::Search(search);
    device.ReplyFromNew = from == 1;
    device.TcpMode = SimDevice::Tcp(tcp);
    device.After = SimDevice::AfterConfig(after);
    device.Listen = SimDevice::TcpListen(listen);
    return {};
}

} // namespace

// The first octet lands in the highest byte: 127, 0, 0, 1 gives 0x7F000001, so adding 1 moves to
// the next address. The result counts only when ok comes back true.
quint32 IPv4FromText(const QString &text, bool *ok)
{
    quint8 b[4];
    *ok = IPTextToBytes(text, b);
    return (quint32(b[0]) << 24) | (quint32(b[1]) << 16) | (quint32(b[2]) << 8) | b[3];
}

QString IPv4Text(quint32 address)
{
    const quint8 b[4] = {quint8(address >> 24), quint8(address >> 16), quint8(address >> 8),
                         quint8(address)};
    return BytesToIPText(b);
}

quint32 SimDevice::CurrentIP() const
{
    bool ok;
    return IPv4FromText(Record.IPAddr, &ok);
}

QByteArray SimDevice::KeyField() const
{
    // A key that has been set wins even when it is empty.
    if (ConfigKey)
        return *ConfigKey;
    return DeviceKey(Record, 0).toLatin1().left(16); // a MAC text is 17 bytes: it cannot fit
}

std::vector<QByteArray> SimDevice::SearchFrames() const
{
    if (Silenced)
        return {};
    // The report takes one name byte fewer than the announce frame: a 16-byte name loses its last
    // byte here but is passed whole to EncodeAnnounce.
    QByteArray report = EncodeReport(Record, NameBytes.left(15));
    if (ShortReport > 0)
        report.truncate(ShortReport);
    switch (SearchReply) {
    case Search::Report:
        return {report};
    case Search::Announce:
        return {EncodeAnnounce(Record, NameBytes)};
    case Search::Both:
        return {EncodeAnnounce(Record, NameBytes), report};
    case Search::None:
        break;
    }
    return {};
}

// ConfigResult is sent as it was set for the device; whether ApplyConfig took the command does not
// change it.
QByteArray SimDevice::ConfigReplyFrame() const
{
    return EncodeConfigReply(KeyField(), ConfigResult);
}

bool SimDevice::ApplyConfig(const QByteArray &command)
{
    // The fixed offsets read below rely on this size check, so it must stay ahead of them.
    if (command.size() < kConfigCommandSize || FrameCommandOf(command) != cmdConfigCommand)
        return false;
    // Compared as bytes, so the spelling of the MAC text does not matter. Commands for other
    // devices stop here with nothing changed.
    quint8 mac[6];
    MacTextToBytes(Record.MacAddr, mac);
    if (std::memcmp(mac, Bytes(command, 50), 6) != 0)
        return false;
    ++ConfigsApplied; // counts the frames it took, kept or not
    if (After == AfterConfig::Keep)
        return true;
    Silenced = After == AfterConfig::Silent;
    // The name field runs from byte 34 up to the IP mode at 49, which is 15 bytes. A length byte
    // of 200 is therefore read as 15 and cannot run into the next field.
    const int nameLen = std::min<int>(quint8(command[33]), 15);
    NameBytes = command.mid(34, nameLen);
    IPMode = quint8(command[49]);
    // The four addresses follow each other in steps of four bytes from 56, and the two ports start
    // at 72. MAC, device ID and tail bytes are not touched by a configuration.
    Record.IPAddr = BytesToIPText(Bytes(command, 56));
    Record.SubnetMask = BytesToIPText(Bytes(command, 60));
    Record.Gateway = BytesToIPText(Bytes(command, 64));
    Record.ServerIP = BytesToIPText(Bytes(command, 68));
    Record.Port = Read16(command, 72);
    Record.ServerPort = Read16(command, 74);
    Record.Flags = quint8(command[76]);
    Record.BaudIndex = quint8(command[140]);
    return true;
}

QJsonObject SimDevice::StateJson() const
{
    // The readable name stops at the first zero byte, while nameHex keeps every byte. ApplyJson
    // accepts all keys written here, so this object can serve as a device entry again;
    // configsApplied is accepted there but not read.
    const int end = int(NameBytes.indexOf('\0'));
    return {
        {"name", DeviceText::Decode(end < 0 ? NameBytes : NameBytes.left(end))},
        {"nameHex", QString::fromLatin1(NameBytes.toHex())},
        {"mac", Record.MacAddr},
        {"ip", Record.IPAddr},
        {"mask", Record.SubnetMask},
        {"gateway", Record.Gateway},
        {"serverIp", Record.ServerIP},
        {"port", Record.Port},
        {"serverPort", Record.ServerPort},
        {"flags", Record.Flags},
        {"baudIndex", Record.BaudIndex},
        {"devId", double(Record.DevID)},
        {"tailHex",
         QString::fromLatin1(
             QByteArray(reinterpret_cast<const char *>(Record.TailBytes.data()), 7).toHex())},
        {"ipMode", IPMode},
        {"configsApplied", ConfigsApplied},
    };
}

SimDevice GeneratedDevice(int index, const DeviceDefaults &defaults)
{
    SimDevice d;
    DeviceRecord &r = d.Record;
    // The sum is made on the number, so it carries between octets: with a base ending in 250,
    // index 6 moves on to 0 in the last octet and raises the third by one.
    r.IPAddr = IPv4Text(defaults.IPBase + quint32(index));
    r.MacAddr = MacOfIndex(index);
    r.DevID = defaults.IDBase + quint32(index);
    r.SubnetMask = defaults.Mask;
    r.Gateway = defaults.Gateway;
    r.ServerIP = defaults.ServerIP;
    r.Port = defaults.Port;
    r.ServerPort = 8080;
    r.BaudIndex = 3;
    // Four is the least width, not a limit: index 0 gives DEV0001 and index 9999 gives DEV10000.
    d.NameBytes = QStringLiteral("DEV%1").arg(index + 1, 4, 10, QLatin1Char('0')).toLatin1();
    return d;
}

std::optional<std::vector<SimDevice>> LoadDevices(const QString &path,
                                                  const DeviceDefaults &defaults, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (doc.isNull()) {
        *error = QStringLiteral("%1: %2 at offset %3")
                     .arg(path, parseError.errorString())
                     .arg(parseError.offset);
        return std::nullopt;
    }
    // An object without an array under "devices" gives an empty list here and ends in the "no
    // devices" error below.
    const QJsonArray list =
        doc.isArray() ? doc.array() : doc.object().value(QLatin1String("devices")).toArray();
    std::vector<SimDevice> devices;
    for (int i = 0; i < list.size(); ++i) {
        if (!list.at(i).isObject()) {
            *error = QStringLiteral("%1: device %2 is not an object").arg(path).arg(i);
            return std::nullopt;
        }
        SimDevice device = GeneratedDevice(i, defaults);
        // One bad entry fails the whole load, and the half-changed device is dropped with it.
        if (QString e = ApplyJson(list.at(i).toObject(), device); !e.isEmpty()) {
            *error = QStringLiteral("%1: device %2: %3").arg(path).arg(i).arg(e);
            return std::nullopt;
        }
        devices.push_back(std::move(device));
    }
    if (devices.empty()) {
        *error = QStringLiteral("%1: no devices").arg(path);
        return std::nullopt;
    }
    return devices;
}
