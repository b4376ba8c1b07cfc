#pragma once
#include <QFont>

namespace quill {

// The font of the claim windows' lists, whose lines are laid out in columns of characters.
inline QFont FixedPitchListFont()
{
    QFont f(QStringLiteral("Courier New"));
    f.setPointSizeF(8.25);
    f.setStyleHint(QFont::TypeWriter);
    return f;
}

} // namespace quill
