#pragma once
#include <QString>

namespace quill {

struct Session;

// The user's options: how dates are shown, the fund proposed for an empty fund box, and
// whether names and addresses are capitalised when left. The defaults below are the only
// ones: the session starts with them, and loading or storing falls back on them.
namespace OptionDefault {
inline const QString DateFormat = QStringLiteral("dd/mm/yyyy");
inline const QString FundName = QStringLiteral("General");
constexpr qint16 Capitalisation = 1;
} // namespace OptionDefault

struct Options {
    QString dateFormat;
    QString defaultFundName;
    bool capitalisation = true;
};

// The options window's OK: stores the three settings in one transaction and puts them into
// the session at once. The fund is not checked against [Funds]; an emptied fund box gives
// the default fund at once, as the next start would.
void StoreOptions(Session &s, const Options &chosen);

} // namespace quill
