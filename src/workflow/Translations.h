#pragma once

#include <QString>
#include <QStringList>
#include <QTranslator>

// The language of the program's texts. Chinese by default, with Qt's own Chinese translation so
// that standard buttons and dialogs read 确定/取消 like ours; English when chosen. Dates and
// times then follow the chosen language, not the system's locale.
class Translations
{
public:
    // "--lang NAME" (or "--lang=NAME") among the arguments, else the setting ([APPSet]
    // Language), else Chinese. Returns "en" or "zh"; an unknown name gives Chinese.
    static QString ChooseLanguage(const QStringList &arguments, const QString &setting);
    // The language of the command line and NetSet.ini.
    static QString ChooseLanguage(const QStringList &arguments);

    ~Translations();
    // Installs the translators of the language into the application (replacing those this
    // object installed before). False when a translation could not be loaded; the texts then
    // stay in Chinese.
    bool Install(const QString &language);

private:
    void Remove();

    QTranslator FQt;
    QTranslator FOwn;
    bool FInstalled = false;
};
