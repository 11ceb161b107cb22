/*
 * Converts between device bytes and QString in one code page shared by the whole process. Decode
 * and Encode first try a shortcut for pure ASCII text and otherwise use a converter kept per
 * thread. Changing the page raises a generation number; each thread compares it with its own on
 * the next conversion and rebuilds its converters when they differ.
 */
#include "link/DeviceText.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace {

struct CodePageState
{
    QString Name = QStringLiteral("GBK");
    // Every byte below 0x80 stands for that ASCII character, so pure-ASCII text needs no
    // converter (names in the field almost always are).
    bool AsciiCompatible = true;
    // Raised by each successful SetCodePage; it tells the threads that their converters are out of
    // date.
    int Generation = 0;
};

CodePageState &State()
{
    static CodePageState state;
    return state;
}

// Creating an ICU converter costs more than decoding a name: keep one per thread.
struct Converters
{
    // Differs from the starting generation 0, so the first Refresh on a thread always builds the
    // converters.
    int Generation = -1;
    QStringDecoder Decoder;
    QStringEncoder Encoder;

    void Refresh()
    {
        if (Generation == State().Generation)
            return;
        const QByteArray name = State().Name.toLatin1();
        Decoder = QStringDecoder(name.constData());
        Encoder = QStringEncoder(name.constData());
        Generation = State().Generation;
    }
};

Converters &Current()
{
    thread_local Converters converters;
    converters.Refresh();
    return converters;
}

bool IsAscii(const QByteArray &bytes)
{
    for (char c : bytes)
        if (uchar(c) >= 0x80)
            return false;
    return true;
}

bool IsAscii(const QString &text)
{
    for (QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

} // namespace

namespace DeviceText {

bool SetCodePage(const QString &name)
{
    // Probed before anything is stored, so an unknown name leaves the page, the shortcut flag and
    // the generation as they were.
    QStringEncoder probe(name.toLatin1().constData());
    if (!probe.isValid())
        return false;
    State().Name = name;
    // Must change together with the name: under a page such as UTF-16 the ASCII shortcut would
    // return wrong text and bytes.
    State().AsciiCompatible = DeviceText::IsAsciiCompatible(name);
    ++State().Generation;
    return true;
}

QString CodePage()
{
    return State().Name;
}

bool IsAsciiCompatible(const QString &name)
{
    QByteArray ascii;
    // All 128 values are tested in both directions. UTF-16 fails because it reads two bytes as one
    // character, so the 128 bytes can't decode to 128 characters.
    for (int c = 0; c < 0x80; ++c)
        ascii.append(char(c));
    const QByteArray codec = name.toLatin1();
    QStringDecoder decoder(codec.constData(), QStringConverter::Flag::Stateless);
    QStringEncoder encoder(codec.constData(), QStringConverter::Flag::Stateless);
    if (!decoder.isValid() || !encoder.isValid())
        return false;
    const QString text = decoder.decode(ascii);
    const QByteArray back = encoder.encode(QString::fromLatin1(ascii));
    return !decoder.hasError() && !encoder.hasError() && text == QString::fromLatin1(ascii) &&
           back == ascii;
}

bool ApplyCodePageSetting(const QString &name, QString *message)
{
    const QString fallback = QStringLiteral("GBK");
    const QString wanted = name.trimmed();
    // An empty setting is no error: GBK is applied and message stays untouched.
    if (wanted.isEmpty())
        return SetCodePage(fallback);
    if (!QStringEncoder(wanted.toLatin1().constData()).isValid()) {
        // Both refusals go back to GBK explicitly, so a page set earlier doesn't stay in force.
        // message may be null.
        SetCodePage(fallback);
        if (message)
            *message = QStringLiteral("未知的代码页 CodePage=%1，使用 GBK").arg(wanted);
        return false;
    }
    if (!IsAsciiCompatible(wanted)) {
        SetCodePage(fallback);
        if (message)
            *message = QStringLiteral("代码页 CodePage=%1 与 ASCII 不兼容，使用 GBK").arg(wanted);
        return false;
    }
    return SetCodePage(wanted);
}

QString Decode(const QByteArray &bytes)
{
    if (State().AsciiCompatible && IsAscii(bytes))
        return QString::fromLatin1(bytes);
    QStringDecoder &decoder = Current().Decoder;
    // The converter is reused, so half a character left at the end of the previous input would
    // otherwise run into this one.
    decoder.resetState();
    return decoder.decode(bytes);
}

QByteArray Encode(const QString &text)
{
    if (State().AsciiCompatible && IsAscii(text))
        return text.toLatin1();
    QStringEncoder &encoder = Current().Encoder;
    encoder.resetState();
    return encoder.encode(text);
}

QByteArray EncodeFitting(const QString &text, int maxBytes)
{
    // One byte a character: no converter call per character (a batch encodes every row's name).
    if (State().AsciiCompatible && IsAscii(text))
        return text.left(qMax(maxBytes, 0)).toLatin1();
    QStringEncoder &encoder = Current().Encoder;
    QByteArray out;
    // Stops at the first character that doesn't fit, even if a shorter one follows. With GBK and
    // 15 bytes, seven two-byte characters take 14; the eighth would make 16, so 14 bytes are
    // returned.
    for (qsizetype i = 0; i < text.size();) {
        // One code point at a time, so a surrogate pair stays whole.
        qsizetype n = (text.at(i).isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        encoder.resetState();
        QByteArray piece = encoder.encode(QStringView(text).mid(i, n));
        if (out.size() + piece.size() > maxBytes)
            break;
        out += piece;
        i += n;
    }
    return out;
}

} // namespace DeviceText
