/*
 * Reads single parts out of a zip container held in memory, through an opaque handle that Open
 * returns, Read uses and Close ends.
 */
#include "ondemand/ZipParts.h"

#include <zip.h>

namespace ZipParts {

void *Open(const QByteArray &bytes)
{
    zip_error_t zipError;
    zip_error_init(&zipError);
    zip_source_t *source =
        zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &zipError);
    if (!source) {
        zip_error_fini(&zipError);
        return nullptr;
    }
    zip_t *zip = zip_open_from_source(source, ZIP_RDONLY, &zipError);
    zip_error_fini(&zipError);
    // A successful open takes over the source; after a failed one it still belongs to this
    // function.
    if (!zip)
        zip_source_free(source);
    return zip;
}

bool Read(void *handle, const QString &name, qint64 maxSize, QByteArray *bytes)
{
    zip_t *zip = static_cast<zip_t *>(handle);
    const QByteArray path = name.toUtf8();
    zip_stat_t stat;
    zip_stat_init(&stat);
    // The size has to be known here, since it is checked against maxSize before any memory is
    // reserved.
    if (zip_stat(zip, path.constData(), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
        return false;
    if (stat.size > zip_uint64_t(maxSize))
        return false;
    zip_file_t *file = zip_fopen(zip, path.constData(), 0);
    if (!file)
        return false;
    bytes->resize(qsizetype(stat.size));
    zip_int64_t got = 0;
    // One zip_fread may deliver less than asked for; an early end or error leaves got short and
    // the result false.
    while (got < zip_int64_t(stat.size)) {
        const zip_int64_t n = zip_fread(file, bytes->data() + got, stat.size - got);
        if (n <= 0)
            break;
        got += n;
    }
    zip_fclose(file);
    return got == zip_int64_t(stat.size);
}

void Close(void *zip)
{
    // Frees the archive without writing anything back.
    zip_discard(static_cast<zip_t *>(zip));
}

} // namespace ZipParts
