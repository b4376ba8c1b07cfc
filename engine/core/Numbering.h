#pragma once
#include <QString>
#include <QVariant>
#include "engine/core/QuillError.h"

namespace quill {

// Donor and donation numbers are 32-bit. When the largest one in use is already the highest
// such a number can be, there is no next one: rather than wrap round to a negative number
// (and store a row nothing can find), the operation stops with this error and stores nothing.
class NumberingError : public QuillError {
public:
    explicit NumberingError(const QString &message) : QuillError(message) {}
    QString message() const { return userText(); }
};

// The number after `largest` (the MAX() of the numbers in use; no value gives 1). `what` names
// the record in the message ("donor", "donation"). Throws NumberingError when there is none.
qint32 NextNumberAfter(const QVariant &largest, const QString &what);

} // namespace quill
