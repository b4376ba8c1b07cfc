/*
 * Works out the next donor or donation number from the largest one in use, and refuses instead of
 * wrapping round once the 32-bit range is used up.
 */
#include "engine/core/Numbering.h"
#include <limits>

namespace quill {

qint32 NextNumberAfter(const QVariant &largest, const QString &what)
{
    if (largest.isNull())
        return 1;
    const qint64 last = largest.toLongLong();
    // At 2147483647, last + 1 would no longer fit in qint32.
    if (last >= std::numeric_limits<qint32>::max())
        throw NumberingError(
            QStringLiteral("Quillmere cannot give a number to a new %1: the largest %1 number in use is %2, "
                           "the highest number it can store. Nothing was stored.")
                .arg(what)
                .arg(last));
    return qint32(last + 1);
}

} // namespace quill
