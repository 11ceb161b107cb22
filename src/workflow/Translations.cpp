/*
 * Reduces a language name to "en" or "zh" and installs the matching translator and default locale.
 * ChooseLanguage() picks the name and Install() applies it, undoing its previous installation
 * first.
 */
#include "workflow/Translations.h"

#include "workflow/untPublicFunction.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>

namespace {

// Only the first two letters count: " EN_us" gives "en", while "de" and an empty name give "zh".
QString Normalized(const QString &name)
{
    return name.trimmed().toLower().startsWith(QLatin1String("en")) ? QStringLiteral("en")
                                                                    : QStringLiteral("zh");
}

} // namespace

QString Translations::ChooseLanguage(const QStringList &arguments, const QString &setting)
{
    // Index 0 is the program's name. The first match wins, and a last "--lang" without a value
    // falls through to the setting.
    for (int i = 1; i < arguments.size(); ++i) {
        const QString &a = arguments.at(i);
        if (a == QLatin1String("--lang") && i + 1 < arguments.size())
            return Normalized(arguments.at(i + 1));
        if (a.startsWith(QLatin1String("--lang=")))
            return Normalized(a.mid(7));
    }
    return Normalized(setting);
}

QString Translations::ChooseLanguage(const QStringList &arguments)
{
    return ChooseLanguage(arguments, ReadSetting(QStringLiteral("Language")));
}

Translations::~Translations()
{
    Remove();
}

void Translations::Remove()
{
    if (!FInstalled)
        return;
    // Install() adds just one of the two; removing the other has no effect.
    QCoreApplication::removeTranslator(&FOwn);
    QCoreApplication::removeTranslator(&FQt);
    FInstalled = false;
}

bool Translations::Install(const QString &language)
{
    Remove();
    const bool english = Normalized(language) == QLatin1String("en");
    // The formats of dates and times follow the language of the texts; the system's locale
    // (often C.UTF-8 on a commissioning laptop) would mix English month names into Chinese.
    QLocale::setDefault(english ? QLocale(QLocale::English, QLocale::UnitedStates)
                                : QLocale(QLocale::Chinese, QLocale::China));
    bool loaded;
    if (english) {
        // Qt's own texts are English already.
        loaded = FOwn.load(QStringLiteral(":/i18n/netset_en.qm"));
    } else {
        loaded = FQt.load(QStringLiteral("qtbase_zh_CN"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    }
    // Installed even when loading failed: an empty translator supplies no text, so the source
    // strings show.
    QCoreApplication::installTranslator(english ? &FOwn : &FQt);
    FInstalled = true;
    return loaded;
}
