/*
 * Stores the order text in the session as given, with no check.
 */
#include "engine/donors/SortOrder.h"
#include "engine/core/Session.h"

namespace quill {

void SetSortOrder(Session &s, const QString &order)
{
    s.SortOrder = order;
}

} // namespace quill
