// The program's own SQL functions, made on each connection the engine opens.
#include "engine/core/Database.h"
#include "engine/core/NameOrder.h"
#include "engine/core/RawSqlite.h"
#include <string>
#include <sqlite3.h>

namespace quill {

namespace {

// casefold(text): the text with the case of every letter folded, not only A-Z as SQLite's
// NOCASE and LIKE do, so that "ZOË'S FUND" meets "Zoë's Fund". NULL stays NULL.
void CaseFold(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const auto *p = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
    const int n = sqlite3_value_bytes(argv[0]);
    // Most names are plain ASCII: folded in place, without a round trip through QString (a find
    // folds every surname and postcode of the register).
    QByteArray folded(p, n);
    bool ascii = true;
    for (char &c : folded) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
        if (c >= 'A' && c <= 'Z')
            c = char(c + ('a' - 'A'));
    }
    if (!ascii)
        folded = QString::fromUtf8(p, n).toCaseFolded().toUtf8();
    sqlite3_result_text(ctx, folded.constData(), int(folded.size()), SQLITE_TRANSIENT);
}

// namekey(surname, first names): the order a reader looks names up in (see NameOrder.h), as
// bytes to sort by. Made here from SQLite's own text, not through QString, because a list by
// name keys every donor of the register.
void NameKey(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    std::string key;
    key.reserve(48);
    for (int i = 0; i < argc; ++i) {
        if (i > 0)
            key += kNameKeySeparator;
        if (sqlite3_value_type(argv[i]) != SQLITE_NULL) {
            const auto *p = reinterpret_cast<const char *>(sqlite3_value_text(argv[i]));
            AppendNameKey(key, p, size_t(sqlite3_value_bytes(argv[i])));
        }
    }
    sqlite3_result_blob(ctx, key.data(), int(key.size()), SQLITE_TRANSIENT);
}

} // namespace

void Database::registerFunctions()
{
    // Only on this connection: the stored schema never names them, so the file stays usable by
    // any SQLite tool.
    sqlite3 *conn = RawSqlite::HandleOf(*this);
    if (!conn ||
        sqlite3_create_function_v2(conn, "casefold", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, CaseFold, nullptr,
                                   nullptr, nullptr) != SQLITE_OK ||
        sqlite3_create_function_v2(conn, "namekey", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, NameKey, nullptr,
                                   nullptr, nullptr) != SQLITE_OK)
        throw DbError(QStringLiteral("The database connection could not be prepared"), QString(),
                      conn ? QString::fromUtf8(sqlite3_errmsg(conn)) : QStringLiteral("no SQLite connection"));
}

} // namespace quill
