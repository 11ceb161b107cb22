#pragma once

#include <QString>
#include <QStringList>

// Where the program keeps its settings, database and label template. An unpacked or built
// program keeps them beside its executable; an installed one (an executable folder the user
// cannot write) in the per-user data folder, filled from the installed shared files.
class ProgramFolder
{
public:
    enum class Source
    {
        Environment,      // NETSET_HOME
        BesideExecutable, // the executable's folder
        PerUser,          // ~/.local/share/netset
    };

    // What the folder is decided from; Current() fills it from the running process.
    struct Facts
    {
        QString Home;          // NETSET_HOME, empty when unset
        QString ExecutableDir; // the executable's folder
        bool ExecutableDirWritable = true;
        QString SharedDir; // the installed shared files (share/netset), may not exist
        QString UserDir;   // the per-user data folder
    };

    static Facts CurrentFacts();
    static ProgramFolder Decide(const Facts &facts);
    // The folder of this process, filled from the shared files on its first use in the run.
    static ProgramFolder Current();

    // Folder with a trailing separator.
    QString Path() const { return FPath; }
    Source From() const { return FSource; }
    QString SharedDir() const { return FSharedDir; }
    // One line saying why this folder is used.
    QString Reason() const;

    // Copies the shipped database and template from the shared files where they are missing; an
    // existing file is never replaced. Returns false (error set) when a copy failed.
    bool Fill(QStringList *copied, QString *error) const;

    // The shipped files, relative to the program folder and to the shared files alike.
    static const QStringList &ShippedFiles();

private:
    QString FPath;
    Source FSource = Source::BesideExecutable;
    QString FSharedDir;
    QString FExecutableDir;
    bool FExecutableDirWritable = true;
};
