/*
 * Translates between the binary frames of the devices and the records and texts the program uses.
 * Frames have fixed offsets and store numbers with the high byte first. Decoding copies the
 * received bytes into an image of full size and then reads the fields, so a short reply yields
 * zeros for its missing part. Encoding starts from a zeroed or padded frame and writes each field
 * in place. The decoders don't look at the command byte; callers have to choose the right one,
 * with FrameCommandOf.
 */
#include "link/Unt_NetType.h"

#include "link/DeviceText.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstring>

namespace {

// The name fills bytes 34 to 48 of a configuration command; byte 49 already holds the IP mode.
constexpr int kNameWidth = 15;

quint8 ByteAt(const QByteArray &image, int offset)
{
    // char may be signed, and 0xFF would then enter the sums as -1.
    return static_cast<quint8>(image.at(offset));
}

int Read16(const QByteArray &image, int offset)
{
    // Bytes 0x1F 0x90 give 31 * 256 + 144 = 8080.
    return ByteAt(image, offset) * 256 + ByteAt(image, offset + 1);
}

quint32 Read32(const QByteArray &image, int offset)
{
    // Each byte is widened to quint32 first; as an int, a high byte of 0x80 or more shifted by 24
    // would reach the sign bit.
    return (quint32(ByteAt(image, offset)) << 24) | (quint32(ByteAt(image, offset + 1)) << 16) |
           (quint32(ByteAt(image, offset + 2)) << 8) | quint32(ByteAt(image, offset + 3));
}

void Write16(QByteArray &frame, int offset, int value)
{
    // Keeps only the low 16 bits, so callers must check the range where a larger value is
    // possible.
    frame[offset] = char((value >> 8) & 0xFF);
    frame[offset + 1] = char(value & 0xFF);
}

void Write32(QByteArray &frame, int offset, quint32 value)
{
    // The shifts run 24, 16, 8, 0, which puts the high byte first, as Read32 expects.
    for (int i = 0; i < 4; ++i)
        frame[offset + i] = char((value >> (24 - 8 * i)) & 0xFF);
}

const quint8 *Bytes(const QByteArray &image, int offset)
{
    return reinterpret_cast<const quint8 *>(image.constData()) + offset;
}

quint8 *MutableBytes(QByteArray &frame, int offset)
{
    // data() gives the frame its own copy if it shares one. The pointer is valid only until the
    // frame is resized.
    return reinterpret_cast<quint8 *>(frame.data()) + offset;
}

bool IsDecimal(QStringView piece)
{
    // Accepts only the digits 0 to 9: empty text, signs, spaces and digits of other scripts are
    // refused. DecimalValue relies on this check.
    if (piece.isEmpty())
        return false;
    for (QChar c : piece)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// Value of an all-digit piece, saturating so a long run of digits cannot overflow.
qint64 DecimalValue(QStringView piece)
{
    qint64 value = 0;
    for (QChar c : piece) {
        value = value * 10 + (c.unicode() - u'0');
        // Returns one more than the largest 32-bit value, which any range check of a caller then
        // refuses.
        if (value > 0xFFFFFFFFLL)
            return 0xFFFFFFFFLL + 1;
    }
    return value;
}

qint64 HexValue(QStringView text)
{
    // "1F" gives 1 * 16 + 15 = 31. Empty text gives 0, and so does text with any character that
    // isn't a hex digit, so a caller can't tell these from a real zero.
    quint64 value = 0;
    for (QChar c : text) {
        int digit;
        if (c >= u'0' && c <= u'9')
            digit = c.unicode() - u'0';
        else if (c >= u'A' && c <= u'F')
            digit = c.unicode() - u'A' + 10;
        else if (c >= u'a' && c <= u'f')
            digit = c.unicode() - u'a' + 10;
        else
            return 0;
        value = value * 16 + quint64(digit);
    }
    return qint64(value);
}

void WriteRecordFields(QByteArray &frame, const DeviceRecord &record)
{
    // The MAC and IP address lie at the same offsets in the report and the announcement. An
    // address that can't be parsed is left as zeros.
    MacTextToBytes(record.MacAddr, MutableBytes(frame, 50));
    IPTextToBytes(record.IPAddr, MutableBytes(frame, 56));
}

} // namespace

quint8 FrameCommandOf(const QByteArray &received)
{
    // Returns 0 when too few bytes have come to hold a command, so callers need no length check of
    // their own.
    return received.size() > kCommandOffset ? ByteAt(received, kCommandOffset) : 0;
}

QByteArray ReplyImage(const QByteArray &received, int size)
{
    // Longer input is cut and shorter input padded with zeros, so every fixed offset below size
    // can be read.
    QByteArray image(size, '\0');
    std::memcpy(image.data(), received.constData(), std::min<qsizetype>(received.size(), size));
    return image;
}

QByteArray FramePreamble()
{
    QByteArray preamble(kPreambleSize, '\xFF');
    // The first 16 bytes alternate 0x55 and 0xAA; the rest keep the 0xFF they were filled with.
    for (int i = 0; i < 16; ++i)
        preamble[i] = (i % 2 == 0) ? '\x55' : '\xAA';
    return preamble;
}

QByteArray SearchRequest()
{
    QByteArray frame = FramePreamble();
    frame.append(char(cmdSearchRequest));
    return frame;
}

QString BytesToText(const char *bytes, int count)
{
    int begin = 0;
    int end = count;
    // Trims zero padding, control bytes and spaces at both ends before decoding. In GBK the second
    // byte of a character is 0x40 or higher, so no character is cut in half. A field of padding
    // alone gives empty text.
    while (begin < end && static_cast<quint8>(bytes[begin]) <= 0x20)
        ++begin;
    while (end > begin && static_cast<quint8>(bytes[end - 1]) <= 0x20)
        --end;
    return DeviceText::Decode(QByteArray(bytes + begin, end - begin));
}

// Both run for every reply of a burst: built in place rather than through arg().
QString BytesToMacText(const quint8 *bytes6)
{
    static const char hex[] = "0123456789ABCDEF";
    // 17 is six pairs of digits and five dashes. The dashes are already in place and the loop
    // writes only the digits: byte 1 goes to positions 3 and 4.
    QString out(17, u'-');
    QChar *c = out.data();
    for (int i = 0; i < 6; ++i) {
        c[i * 3] = QLatin1Char(hex[bytes6[i] >> 4]);
        c[i * 3 + 1] = QLatin1Char(hex[bytes6[i] & 15]);
    }
    return out;
}

QString BytesToIPText(const quint8 *bytes4)
{
    // 15 characters hold the longest address, four times three digits and three dots. There is no
    // terminating zero; n gives the length.
    char16_t out[15];
    int n = 0;
    for (int i = 0; i < 4; ++i) {
        const int v = bytes4[i];
        if (v >= 100)
            out[n++] = char16_t(u'0' + v / 100);
        // Tested on the whole value, so 105 keeps its middle zero while 7 is written as one digit.
        if (v >= 10)
            out[n++] = char16_t(u'0' + v / 10 % 10);
        out[n++] = char16_t(u'0' + v % 10);
        if (i < 3)
            out[n++] = u'.';
    }
    return QString(reinterpret_cast<const QChar *>(out), n);
}

int TextToField(const QString &text, int width, quint8 *destination)
{
    // Clears the whole width first, so a shorter name leaves zeros behind it. Empty text is sent
    // as one space, which BytesToText trims away again. The result is the number of bytes written,
    // 1 for empty text.
    std::memset(destination, 0, width);
    QByteArray bytes =
        DeviceText::EncodeFitting(text.isEmpty() ? QStringLiteral(" ") : text, width);
    std::memcpy(destination, bytes.constData(), bytes.size());
    return int(bytes.size());
}

bool IPTextToBytes(const QString &text, quint8 *destination4)
{
    // The target holds either the whole address or four zeros: pieces gather in out and are copied
    // only when all four are valid.
    std::memset(destination4, 0, 4);
    // Four pieces of digits between dots, read in place: a batch builds thousands of frames.
    quint8 out[4];
    int piece = 0;
    int digits = 0;
    int value = 0;
    for (QChar c : text) {
        if (c == u'.') {
            // Refuses an empty piece, as in "1..2", and a fourth dot, as in "1.2.3.4.5".
            if (digits == 0 || piece == 3)
                return false;
            out[piece++] = quint8(value);
            digits = 0;
            value = 0;
        } else if (c >= u'0' && c <= u'9') {
            value = value * 10 + (c.unicode() - u'0');
            // Checked after every digit, so a long run of digits can't overflow. Leading zeros are
            // accepted and read as decimal: "010" is 10.
            if (value > 255)
                return false;
            ++digits;
        } else {
            return false;
        }
    }
    // The last piece has no dot after it and is stored here; "1.2.3" ends with piece at 2 and is
    // refused.
    if (digits == 0 || piece != 3)
        return false;
    out[3] = quint8(value);
    std::memcpy(destination4, out, 4);
    return true;
}

void MacTextToBytes(const QString &text, quint8 *destination6)
{
    std::memset(destination6, 0, 6);
    int i = 0;
    qsizetype start = 0;
    // Runs one step past the end so that the last piece is closed too. "AA-BB" stores 0xAA at k =
    // 2 and 0xBB at k = 5, and the other four bytes stay zero. Pieces after the sixth are ignored,
    // and a piece that isn't hex becomes 0; no error is returned.
    for (qsizetype k = 0; k <= text.size() && i < 6; ++k) {
        if (k < text.size() && text.at(k) != u'-')
            continue;
        destination6[i++] = quint8(HexValue(QStringView(text).mid(start, k - start)) & 0xFF);
        start = k + 1;
    }
}

qint64 HexTextToInt(const QString &text)
{
    return HexValue(text);
}

bool PortTextToInt(const QString &text, int *port)
{
    // On failure *port keeps its value. Port 0 is accepted.
    if (!IsDecimal(text))
        return false;
    qint64 value = DecimalValue(text);
    if (value > 65535)
        return false;
    *port = int(value);
    return true;
}

std::optional<QByteArray> BuildConfigCommand(const ConfigCommandFields &fields)
{
    // Refused here because Write16 would cut the value silently: 65536 would go out as port 0.
    if (fields.DevicePort < 0 || fields.DevicePort > 65535 || fields.ServerPort < 0 ||
        fields.ServerPort > 65535)
        return std::nullopt;
    // Made at its full size at once: a batch builds one for every row.
    static const QByteArray preamble = FramePreamble();
    QByteArray frame(kConfigCommandSize, '\0');
    std::memcpy(frame.data(), preamble.constData(), preamble.size());
    frame[kCommandOffset] = char(cmdConfigCommand);
    // The name is written before its length, since the length may not exceed the bytes that
    // fitted: NameLen 20 with the name "ABC" is sent as 3, and a negative one as 0.
    int written = TextToField(fields.Name, kNameWidth, MutableBytes(frame, 34));
    frame[33] = char(std::clamp(fields.NameLen, 0, written));
    frame[49] = char(fields.IPMode);
    MacTextToBytes(fields.Mac, MutableBytes(frame, 50));
    // One address that can't be parsed rejects the whole command, so a half-filled frame never
    // leaves this function. Empty text counts as unparsable too.
    if (!IPTextToBytes(fields.IP, MutableBytes(frame, 56)) ||
        !IPTextToBytes(fields.Mask, MutableBytes(frame, 60)) ||
        !IPTextToBytes(fields.Gateway, MutableBytes(frame, 64)) ||
        !IPTextToBytes(fields.ServerIP, MutableBytes(frame, 68)))
        return std::nullopt;
    Write16(frame, 72, fields.DevicePort);
    Write16(frame, 74, fields.ServerPort);
    frame[76] = char(fields.Flags & 0x7F);
    frame[140] = char(fields.BaudIndex);
    return frame;
}

QString StateText(int state)
{
    switch (state) {
    case csPending:
        return QCoreApplication::translate("DeviceState", "待配置");
    case csConfiguring:
        return QCoreApplication::translate("DeviceState", "配置中");
    case csSuccess:
        return QCoreApplication::translate("DeviceState", "成功");
    case csTimeout:
        return QCoreApplication::translate("DeviceState", "超时");
    case csFailed:
        return QCoreApplication::translate("DeviceState", "失败");
    case csUnbound:
        return QCoreApplication::translate("DeviceState", "未绑定");
    case csCommFailed:
        return QCoreApplication::translate("DeviceState", "通讯失败");
    case csUnchanged:
        return QCoreApplication::translate("DeviceState", "参数相同,无需配置");
    case csVerified:
        return QCoreApplication::translate("DeviceState", "已验证");
    case csVerifyFailed:
        // Contains 失败, so the list draws it red like the other failures.
        return QCoreApplication::translate("DeviceState", "验证失败");
    default:
        return QString();
    }
}

QString DeviceKey(const DeviceRecord &record, quint8 bindType)
{
    // The MAC address is the key when the bind type asks for it, and also when the id is 0, since
    // devices without an id would otherwise all share the key "0".
    if (bindType != 0 || record.DevID == 0)
        return record.MacAddr;
    return QString::number(record.DevID);
}

QString DevIDColumnText(quint32 devId)
{
    return devId == 0 ? QString() : QString::number(devId);
}

namespace {

// The mask, gateway and server of a burst's devices are mostly the same few addresses: the text
// of the address a field held in the last report decoded on this thread is shared, not made anew
// (fewer allocations and less memory per listed device).
class RepeatedIPText
{
public:
    QString Of(const quint8 *bytes4)
    {
        // Used only for comparison, so its byte order doesn't matter. The copy avoids reading a
        // 32-bit number from an unaligned address.
        quint32 value;
        std::memcpy(&value, bytes4, 4);
        if (!FValid || value != FValue) {
            FText = BytesToIPText(bytes4);
            FValue = value;
            FValid = true;
        }
        return FText;
    }

private:
    quint32 FValue = 0;
    bool FValid = false;
    QString FText;
};

} // namespace

DeviceRecord DecodeReport(const QByteArray &received, quint8 bindType)
{
    // One cache for each field: with a shared one, mask, gateway and server would replace each
    // other in every report.
    thread_local RepeatedIPText mask, gateway, server;
    const QByteArray image = ReplyImage(received, kReportImageSize);
    DeviceRecord record;
    record.DevName = BytesToText(image.constData() + 34, 15);
    record.MacAddr = BytesToMacText(Bytes(image, 50));
    record.IPAddr = BytesToIPText(Bytes(image, 56));
    record.Flags = ByteAt(image, 76) & 0x7F;
    record.DevID = Read32(image, 141);
    record.SubnetMask = mask.Of(Bytes(image, 60));
    record.Gateway = gateway.Of(Bytes(image, 64));
    record.ServerIP = server.Of(Bytes(image, 68));
    record.Port = Read16(image, 72);
    record.ServerPort = Read16(image, 74);
    record.BaudIndex = ByteAt(image, 140);
    std::memcpy(record.TailBytes.data(), image.constData() + 206, 7);
    // Has to come last, since the key is made from the MacAddr and DevID filled in above.
    record.SysID = DeviceKey(record, bindType);
    return record;
}

DeviceRecord DecodeAnnounce(const QByteArray &received, quint8 bindType)
{
    const QByteArray image = ReplyImage(received, kAnnounceImageSize);
    DeviceRecord record;
    // The name has 16 bytes here against 15 in a report, so it runs up to the MAC address at 50.
    record.DevName = BytesToText(image.constData() + 34, 16);
    record.MacAddr = BytesToMacText(Bytes(image, 50));
    record.IPAddr = BytesToIPText(Bytes(image, 56));
    record.SysID = DeviceKey(record, bindType);
    return record;
}

ConfigReplyInfo DecodeConfigReply(const QByteArray &received)
{
    const QByteArray image = ReplyImage(received, kConfigReplyImageSize);
    // Bytes 16 to 31 hold the key as text and byte 33 the result; EncodeConfigReply writes the
    // same places.
    return {BytesToText(image.constData() + 16, 16), ByteAt(image, 33)};
}

QByteArray EncodeReport(const DeviceRecord &record, const QByteArray &nameBytes15)
{
    QByteArray frame = FramePreamble();
    frame.resize(kReportImageSize, '\0');
    frame[kCommandOffset] = char(cmdDeviceReport);
    // The name comes as raw device bytes and isn't converted. Beyond 15 bytes it is cut; a shorter
    // one is followed by the zeros of the resize.
    std::memcpy(frame.data() + 34, nameBytes15.constData(),
                std::min<qsizetype>(15, nameBytes15.size()));
    WriteRecordFields(frame, record);
    IPTextToBytes(record.SubnetMask, MutableBytes(frame, 60));
    IPTextToBytes(record.Gateway, MutableBytes(frame, 64));
    IPTextToBytes(record.ServerIP, MutableBytes(frame, 68));
    Write16(frame, 72, record.Port);
    Write16(frame, 74, record.ServerPort);
    frame[76] = char(record.Flags);
    frame[140] = char(record.BaudIndex);
    Write32(frame, 141, record.DevID);
    std::memcpy(frame.data() + 206, record.TailBytes.data(), 7);
    return frame;
}

QByteArray EncodeAnnounce(const DeviceRecord &record, const QByteArray &nameBytes16)
{
    QByteArray frame = FramePreamble();
    frame.resize(kAnnounceImageSize, '\0');
    frame[kCommandOffset] = char(cmdDeviceAnnounce);
    std::memcpy(frame.data() + 34, nameBytes16.constData(),
                std::min<qsizetype>(16, nameBytes16.size()));
    WriteRecordFields(frame, record);
    return frame;
}

QByteArray EncodeConfigReply(const QByteArray &key16, quint8 result)
{
    // Starts from zeros and not from the preamble, because the key occupies bytes 16 to 31, where
    // the other frames carry preamble bytes.
    QByteArray frame(kConfigReplyImageSize, '\0');
    std::memcpy(frame.data() + 16, key16.constData(), std::min<qsizetype>(16, key16.size()));
    frame[kCommandOffset] = char(cmdConfigReply);
    frame[33] = char(result);
    return frame;
}
