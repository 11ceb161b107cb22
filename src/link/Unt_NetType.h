#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <array>
#include <optional>

// Frames exchanged with the field devices, the codecs between frame fields and texts,
// and the record that holds what one device reported.

// ---- frame sizes and command codes -----------------------------------------------------------

constexpr int kPreambleSize = 32;
constexpr int kSearchRequestSize = 33;
constexpr int kConfigCommandSize = 145;
constexpr int kAnnounceImageSize = 60;
constexpr int kReportImageSize = 213;
constexpr int kConfigReplyImageSize = 34;
constexpr int kCommandOffset = 32;
constexpr int kUdpReceiveBufferSize = 2048;
constexpr int kTcpReplyBufferSize = 3072;
constexpr quint16 kDevicePort = 65534;

enum FrameCommand : quint8
{
    cmdDeviceAnnounce = 1,
    cmdSearchRequest = 2,
    cmdDeviceReport = 3,
    cmdConfigCommand = 4,
    cmdConfigReply = 5,
};

// Byte 32 of a received frame; 0 when the frame is too short to carry one.
quint8 FrameCommandOf(const QByteArray &received);

// The received bytes copied into a zero-filled image of `size` bytes; bytes past `size` are
// ignored.
QByteArray ReplyImage(const QByteArray &received, int size);

QByteArray FramePreamble();
QByteArray SearchRequest();

// ---- codecs -----------------------------------------------------------------------------------

// A name or key field as text: the bytes in the devices' code page, with every byte of 0x20 or
// less stripped from both ends (inner bytes stay, zero bytes included).
QString BytesToText(const char *bytes, int count);
QString BytesToMacText(const quint8 *bytes6);
QString BytesToIPText(const quint8 *bytes4);

// Writes text into a zero-filled field of `width` bytes; an empty text is written as one blank.
// A text that does not fit is cut before the first character that would not fit whole.
// Returns the number of bytes written.
int TextToField(const QString &text, int width, quint8 *destination);

// Exactly four decimal pieces, each 0 to 255; anything else fails and leaves the destination 0.
bool IPTextToBytes(const QString &text, quint8 *destination4);

// Pieces split at "-", each read by HexTextToInt; never fails. Pieces past the sixth are ignored.
void MacTextToBytes(const QString &text, quint8 *destination6);

// Hexadecimal digits only; any other character makes the whole result 0.
qint64 HexTextToInt(const QString &text);

// A port text: decimal digits only, 0 to 65535.
bool PortTextToInt(const QString &text, int *port);

// ---- the configuration command ----------------------------------------------------------------

struct ConfigCommandFields
{
    QString Name;    // written by TextToField, width 15
    int NameLen = 0; // the name length as the caller states it; never more than the bytes written
    quint8 IPMode = 0;
    QString Mac;
    QString IP;
    QString Mask;
    QString Gateway;
    QString ServerIP;
    int DevicePort = 0;
    int ServerPort = 0;
    quint8 Flags = 0;
    quint8 BaudIndex = 0;
};

// The 145 bytes of a ConfigCommand, or nothing when an address does not convert or a port lies
// outside 0 to 65535.
std::optional<QByteArray> BuildConfigCommand(const ConfigCommandFields &fields);

// ---- the device record ------------------------------------------------------------------------

enum ConfigState : quint8
{
    csPending = 0,
    csConfiguring = 1,
    csSuccess = 2,
    csTimeout = 3,
    csFailed = 4,
    csUnbound = 5,
    csCommFailed = 6,
    csUnchanged = 7,
    // After a write the device is searched again and its report compared with what was written.
    csVerified = 8,
    csVerifyFailed = 9,
};

QString StateText(int state);

struct DeviceRecord
{
    QString SysID;
    QString DevName;
    QString DevNO;
    quint8 IPMode = 0;
    QString MacAddr;
    QString IPAddr;
    quint8 Flags = 0;
    QString SubnetMask;
    QString Gateway;
    QString ServerIP;
    qint32 Port = 0;
    qint32 ServerPort = 0;
    qint32 BaudIndex = 0;
    quint32 DevID = 0;
    std::array<quint8, 7> TailBytes{};
    quint8 State = csPending;
    bool Printed = false;
    // The card of this host the latest reply came in on ("eth1") and this host's address there;
    // empty when unknown (a reply over TCP). Configuration frames leave by that card.
    QString Interface;
    QString LocalIP;

    bool operator==(const DeviceRecord &) const = default;
};
// Texts and numbers only: lists of records grow by moving memory, not record by record.
Q_DECLARE_TYPEINFO(DeviceRecord, Q_RELOCATABLE_TYPE);

// bindType 1 (any non-zero value): the MAC text; else the ID in decimal, or the MAC when it is 0.
QString DeviceKey(const DeviceRecord &record, quint8 bindType);

// The ID as the list shows it: decimal, empty for 0.
QString DevIDColumnText(quint32 devId);

// Both take the received bytes, as many as arrived, and read them as a zero-filled image.
DeviceRecord DecodeReport(const QByteArray &received, quint8 bindType);
DeviceRecord DecodeAnnounce(const QByteArray &received, quint8 bindType);

// The reply's key field and whether its Result byte says success.
struct ConfigReplyInfo
{
    QString Key;
    quint8 Result = 0;
};
ConfigReplyInfo DecodeConfigReply(const QByteArray &received);

// Reply frames, as a device builds them (the simulator and tests use these).
QByteArray EncodeReport(const DeviceRecord &record, const QByteArray &nameBytes15);
QByteArray EncodeAnnounce(const DeviceRecord &record, const QByteArray &nameBytes16);
QByteArray EncodeConfigReply(const QByteArray &key16, quint8 result);
