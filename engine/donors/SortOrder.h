#pragma once
#include <QString>

namespace quill {

struct Session;

// The order of every donor list (the session's SortOrder), chosen from a list's pop-up menu
// and kept for the rest of the run.
namespace SortOrderName {
inline const QString Surname = QStringLiteral("Surname");
inline const QString Reference = QStringLiteral("Reference");
} // namespace SortOrderName

// Sets the order; "Surname" sorts by surname and first names, anything else by donor number.
void SetSortOrder(Session &s, const QString &order);

} // namespace quill
