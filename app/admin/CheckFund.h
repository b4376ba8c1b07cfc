#pragma once
#include <QString>

class QWidget;

namespace quill {

struct Session;

// The fund name to use for what a fund box holds: a known fund under its stored spelling,
// found without opening any window; an unknown name opens the owner's funds window, captioned
// "Unrecognised Fund", where the user adds it, picks another fund, or cancels. The result is
// then the chosen fund as stored, or the empty text after Cancel.
QString CheckFund(Session &s, QWidget *owner, const QString &fund);

} // namespace quill
