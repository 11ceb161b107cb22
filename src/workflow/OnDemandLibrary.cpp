#include "workflow/OnDemandLibrary.h"

#include "ondemand/OnDemandApi.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QStringList>

#include <memory>

#ifndef NETSET_LIB_FROM_BIN
#define NETSET_LIB_FROM_BIN "../lib/netset"
#endif

namespace {

const QString kFileName = QStringLiteral("libnetset-ondemand.so");

struct Loaded
{
    // Kept for the rest of the run (its calls are used from anywhere); ~QLibrary does not unload.
    std::unique_ptr<QLibrary> Library;
    const OnDemandApi *Api = nullptr;
    QString Problem;
};

Loaded Load()
{
    QStringList folders;
    if (QCoreApplication::instance()) {
        const QDir program(QCoreApplication::applicationDirPath());
        folders << program.filePath(QStringLiteral("lib/netset"))
                << program.filePath(QStringLiteral(NETSET_LIB_FROM_BIN));
    }
#ifdef NETSET_ONDEMAND_BUILD_DIR
    // Tests run from folders of their own inside the build tree; an installed program never
    // looks there, so a folder at that path on another machine cannot hand it code.
    const QString buildLib = QStringLiteral(NETSET_ONDEMAND_BUILD_DIR);
    const QString buildTop = QDir::cleanPath(buildLib + QStringLiteral("/../..")) + u'/';
    // Tests without an application object still know their program from /proc.
    const QString programDir = QCoreApplication::instance()
                                   ? QCoreApplication::applicationDirPath()
                                   : QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    if (!programDir.isEmpty() && (programDir + u'/').startsWith(buildTop))
        folders << buildLib;
#endif
    QString problem = QStringLiteral("not found");
    for (const QString &folder : folders) {
        const QString path = QDir(folder).filePath(kFileName);
        if (!QFileInfo::exists(path))
            continue;
        auto library = std::make_unique<QLibrary>(path);
        const auto entry =
            reinterpret_cast<OnDemandApiEntry>(library->resolve("netset_ondemand_api"));
        const OnDemandApi *api = entry ? entry() : nullptr;
        if (api && api->Version == OnDemandApi::kVersion)
            return {std::move(library), api, QString()};
        problem = entry ? QStringLiteral("%1: another version").arg(path) : library->errorString();
        library->unload();
    }
    return {nullptr, nullptr,
            QCoreApplication::translate("untRes", "无法载入 %1：%2").arg(kFileName, problem)};
}

} // namespace

namespace OnDemandLibrary {

const OnDemandApi *Api(QString *error)
{
    static const Loaded loaded = Load();
    if (!loaded.Api && error)
        *error = loaded.Problem;
    return loaded.Api;
}

} // namespace OnDemandLibrary
