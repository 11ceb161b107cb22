/*
 * Turns digit text into a bar pattern: the text is checked and padded to an even length, then
 * handed to zint through OnDemandLibrary. An empty result means failure.
 */
#include "labels/Code128.h"

#include "ondemand/OnDemandApi.h"
#include "workflow/OnDemandLibrary.h"

QString Code128CDigits(const QString &text)
{
    if (text.isEmpty())
        return QString();
    for (const QChar c : text)
        if (c < u'0' || c > u'9')
            return QString();
    // Set C encodes two digits per symbol character, so "123" becomes "0123" and "1234" stays as
    // it is.
    return text.size() % 2 ? QStringLiteral("0") + text : text;
}

QString Code128CModules(const QString &text, QString *error)
{
    auto fail = [&](const QString &message) {
        if (error)
            *error = message;
        return QString();
    };
    const QString digits = Code128CDigits(text);
    if (digits.isEmpty())
        return fail(QStringLiteral("Code 128 C needs digits, got \"%1\"").arg(text));

    // zint is loaded with the first label drawn.
    const OnDemandApi *zint = OnDemandLibrary::Api(error);
    return zint ? zint->Code128CModules(digits, error) : QString();
}
