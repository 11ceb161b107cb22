#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <cstddef>

// A text of the table of texts: its Chinese source, translated each time it is used, so that
// the language installed at start-up applies to texts defined before it. Converts to QString
// wherever a QString is taken.
class TableText
{
public:
    static constexpr const char *kContext = "untRes";

    constexpr TableText(const char *source, const char *suffix = nullptr)
        : FSource(source), FSuffix(suffix)
    {
    }
    operator QString() const
    {
        QString text = QCoreApplication::translate(kContext, FSource);
        if (FSuffix)
            text += QString::fromUtf8(FSuffix);
        return text;
    }
    QString arg(const QString &a) const { return QString(*this).arg(a); }
    const char *Source() const { return FSource; }

private:
    const char *FSource;
    const char *FSuffix; // appended untranslated (a version number)
};

// A list of table texts (column captions, radio items), translated when used.
class TableTextList
{
public:
    template <std::size_t N>
    constexpr TableTextList(const TableText (&items)[N]) : FItems(items), FCount(int(N))
    {
    }
    operator QStringList() const
    {
        QStringList out;
        out.reserve(FCount);
        for (int i = 0; i < FCount; ++i)
            out << QString(FItems[i]);
        return out;
    }
    int size() const { return FCount; }
    QString at(int i) const { return FItems[i]; }
    QString value(int i) const { return i >= 0 && i < FCount ? QString(FItems[i]) : QString(); }
    QString join(const QString &separator) const { return QStringList(*this).join(separator); }

private:
    const TableText *FItems;
    int FCount;
};
