// Arbitrary template files: loading never crashes or overflows the stack, whatever loads saves
// unchanged as the very same bytes, and the views of its objects stay defined.
#include "labels/LabelTemplate.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    LabelTemplate t;
    if (!t.Load(bytes))
        return 0;
    if (t.Save() != bytes)
        std::abort();
    for (const LabelObject &object : t.Objects()) {
        (void)object.Bounds();
        (void)object.Bold();
        (void)object.Italic();
        (void)object.Rotation();
        (void)object.FontPointSize();
        (void)object.HAlign();
        (void)object.VAlign();
    }
    (void)t.Pages();
    const LabelTemplate copy(t);
    if (copy.Save() != bytes)
        std::abort();
    return 0;
}
