#include "ondemand/ZintCode128.h"

#include <memory>
#include <zint.h>

namespace {

// Start C, the first character zint emits when the whole text goes into Set C.
constexpr QLatin1StringView kStartC("11010011100");

struct SymbolDeleter
{
    void operator()(zint_symbol *symbol) const { ZBarcode_Delete(symbol); }
};

} // namespace

QString ZintCode128Modules(const QString &digits, QString *error)
{
    auto fail = [&](const QString &message) {
        if (error)
            *error = message;
        return QString();
    };
    std::unique_ptr<zint_symbol, SymbolDeleter> symbol(ZBarcode_Create());
    if (!symbol)
        return fail(QStringLiteral("zint: out of memory"));
    symbol->symbology = BARCODE_CODE128;
    const QByteArray bytes = digits.toLatin1();
    const int rc = ZBarcode_Encode(
        symbol.get(), reinterpret_cast<const unsigned char *>(bytes.data()), int(bytes.size()));
    if (rc >= ZINT_ERROR || symbol->rows != 1)
        return fail(QStringLiteral("zint: %1").arg(QString::fromLatin1(symbol->errtxt)));

    QString modules;
    modules.reserve(symbol->width);
    for (int x = 0; x < symbol->width; ++x) {
        // zint keeps each row as a bit set, module x in bit (x % 8) of byte x / 8.
        const bool bar = (symbol->encoded_data[0][x >> 3] >> (x & 7)) & 1;
        modules += bar ? u'1' : u'0';
    }
    // zint picks the code sets itself; a digit text must still come out as Set C alone:
    // start C, one character per digit pair, the check character and the stop pattern.
    const qsizetype expected = 11 * (digits.size() / 2 + 2) + 13;
    if (!modules.startsWith(kStartC) || modules.size() != expected)
        return fail(QStringLiteral("zint did not encode \"%1\" in Set C").arg(digits));
    return modules;
}
