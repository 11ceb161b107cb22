#include "workflow/SafeSave.h"

#include <QSaveFile>

namespace SafeSave {

bool WriteFile(const QString &path, const QByteArray &bytes, QString *error, bool allowDirectWrite)
{
    QSaveFile file(path);
    file.setDirectWriteFallback(allowDirectWrite);
    auto fail = [&] {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        return false;
    };
    // Unbuffered, so that a write error surfaces here rather than in commit()'s flush.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail();
    if (file.write(bytes) != bytes.size() || !file.flush() || file.error() != QFileDevice::NoError)
        return fail();
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace SafeSave
