#include "engine/core/Database.h"
#include <QAtomicInt>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlRecord>
#include <QRegularExpression>
#include <QSqlDriver>
#include <sqlite3.h>

namespace quill {

namespace {

// Said by what the engine reported, not by the statement that met it: the user can act on a
// full disk or another program, not on a query.
QString DbUserText(int code)
{
    // Any code not listed, 0 included (no code known), falls to the default text.
    switch (code) {
    case SQLITE_FULL:
        return QStringLiteral("Quillmere could not finish this: there is not enough space on the disk.\r\n"
                              "Free some space on the disk, then try again.");
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("Quillmere could not finish this: the database is in use by another program.\r\n"
                              "Close the other program (a database tool, say), then try again.");
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return QStringLiteral("Quillmere could not finish this: the database file is damaged.\r\n"
                              "Restore your last good backup (Administration, Backup/Restore). "
                              "Update / Compress database may save what can still be read.");
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_CANTOPEN:
        return QStringLiteral("Quillmere could not finish this: the database file cannot be written to.\r\n"
                              "Make sure you may change the file and its folder, then try again.");
    case SQLITE_IOERR:
        return QStringLiteral("Quillmere could not finish this: the disk could not be read or written.\r\n"
                              "Check the disk (or the network drive), then try again.");
    default:
        return QStringLiteral("Quillmere could not finish this because of an unexpected problem with the database.\r\n"
                              "Try again. If it happens again, keep a note of the details and restore your last "
                              "good backup should your data look wrong.");
    }
}

// The message, the driver's words and the statement.
QString DbDetails(const QString &message, const QString &sql, const QString &driverMessage)
{
    QString t = message;
    if (!driverMessage.isEmpty())
        t += QStringLiteral("\r\n") + driverMessage;
    if (!sql.isEmpty())
        t += QStringLiteral("\r\n\r\n") + sql;
    return t;
}

} // namespace

// Extended result codes keep the primary code in their low byte, so masking with 0xff turns, say,
// SQLITE_IOERR_WRITE into SQLITE_IOERR, both for the user text and for code().
DbError::DbError(const QString &message, const QString &sql, const QString &driverMessage, int code)
    : QuillError(DbUserText(code & 0xff), DbDetails(message, sql, driverMessage),
                 (message + QStringLiteral(": ") + driverMessage).toStdString()),
      m_message(message), m_sql(sql), m_driver(driverMessage), m_code(code & 0xff)
{
}

OpenError::OpenError(Kind kind, const QString &message, const QString &details)
    : QuillError(message, details), m_kind(kind)
{
}

namespace {
// Shared by every Database object. The atomic fetch-and-add gives each object a distinct
// connection name even across threads, since Qt keys its connections by name and two objects under
// one name would share a connection.
QAtomicInt g_connectionCounter;

QString nativePath(const QString &path)
{
    return QFileInfo(path).absoluteFilePath();
}

int resultCode(const QSqlError &e)
{
    // The driver reports its code as text. A code that is not a number reads as 0 and gets the
    // default message.
    return e.nativeErrorCode().toInt() & 0xff;
}

bool inUse(const DbError &e)
{
    return e.code() == SQLITE_BUSY || e.code() == SQLITE_LOCKED;
}

QString inUseText(const QString &shown)
{
    return QStringLiteral("The database file %1 is in use by another program, so Quillmere cannot use it now. "
                          "Nothing has been changed.\r\nClose the other program (a database tool, say), then "
                          "try again.")
        .arg(shown);
}
} // namespace

// The first object made is "quill-0", the next "quill-1", and so on.
Database::Database() : m_connection(QStringLiteral("quill-%1").arg(g_connectionCounter.fetchAndAddRelaxed(1))) {}

Database::~Database()
{
    close();
}

QSqlDatabase Database::handle() const
{
    // Passing false only looks the connection up and never opens it.
    return QSqlDatabase::database(m_connection, false);
}

bool Database::isOpen() const
{
    // After close() has removed the name, contains() is false and handle() is not consulted.
    return QSqlDatabase::contains(m_connection) && handle().isOpen();
}

void Database::CheckFile(const QString &path)
{
    const QFileInfo info(path);
    const QString shown = nativePath(path);
    if (!info.exists())
        throw OpenError(OpenError::Kind::Missing, QStringLiteral("The database file %1 does not exist.").arg(shown));
    if (info.isDir())
        throw OpenError(OpenError::Kind::NotDatabase,
                        QStringLiteral("%1 is a folder, not a database file.").arg(shown));
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw OpenError(OpenError::Kind::Other,
                        QStringLiteral("The database file %1 cannot be read: %2").arg(shown, f.errorString()));
    // An SQLite header is 100 bytes. Reading just that much is enough to tell an empty file, an
    // old-format file, a foreign file and a cut-short file apart, in that order.
    const QByteArray head = f.read(100);
    f.close();
    if (head.isEmpty())
        throw OpenError(OpenError::Kind::NotDatabase,
                        QStringLiteral("%1 is empty: it is not a Quillmere database.").arg(shown));
    if (head.left(32).contains("Standard Jet DB") || head.left(32).contains("Standard ACE DB"))
        throw OpenError(OpenError::Kind::OldWindowsVersion,
                        QStringLiteral("%1 is a database of the old Windows version of Quillmere. "
                                       "This version cannot read that format; the file has not been changed.")
                            .arg(shown));
    // The explicit length keeps the trailing NUL as part of the 16-byte signature.
    if (!head.startsWith(QByteArray("SQLite format 3\0", 16)))
        throw OpenError(OpenError::Kind::NotDatabase,
                        QStringLiteral("%1 is not a Quillmere database (it is not a database file at all).")
                            .arg(shown));
    // Only a file that starts with the signature but is shorter than its header reaches this
    // check, for example a 40-byte file.
    if (head.size() < 100)
        throw OpenError(OpenError::Kind::Damaged,
                        QStringLiteral("The database file %1 is damaged (it is cut short) and cannot be opened.")
                            .arg(shown));
}

void Database::open(const QString &path, Mode mode, bool requireOurSchema)
{
    // Closing first lets one object be reopened on another file; its old connection and its cached
    // statements go.
    close();
    CheckFile(path);
    const QString shown = nativePath(path);
    if (mode == Mode::ReadWrite) {
        const QFileInfo info(path);
        // The folder must be writable as well: with journal_mode=DELETE, SQLite writes a journal
        // file beside the database for each write.
        if (!info.isWritable() || !QFileInfo(info.absolutePath()).isWritable())
            throw OpenError(OpenError::Kind::ReadOnly,
                            QStringLiteral("The database file %1 is read-only (or its folder is): "
                                           "Quillmere needs to write to it. Nothing has been changed.\r\n"
                                           "Ask whoever looks after this computer to let you change the file "
                                           "and its folder.")
                                .arg(shown));
    }

    {
        // No QSqlDatabase copy may outlive this block: close() must be able to remove the
        // connection on every failure path below.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
        db.setDatabaseName(path);
        // A busy connection waits up to 5000 ms for another holder of the file before failing with
        // SQLITE_BUSY. This is also what lets the later probe wait.
        QString options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000");
        if (mode == Mode::ReadOnly)
            options += QStringLiteral(";QSQLITE_OPEN_READONLY");
        db.setConnectOptions(options);
        if (!db.open()) {
            const QString why = db.lastError().text();
            db = QSqlDatabase();
            close();
            throw OpenError(OpenError::Kind::Other,
                            QStringLiteral("The database file %1 cannot be opened. Nothing has been changed.")
                                .arg(shown),
                            why);
        }
    }
    // m_path is set only once the driver has opened the file.
    m_path = path;

    // Reading the schema is the first thing that touches the pages: a damaged file fails here,
    // and so does a file another program holds while it writes.
    try {
        // A DbError from either call is sorted by inUse(): a busy or locked file is reported as
        // Locked, and any other failure as Damaged.
        registerFunctions();
        exec(QStringLiteral("SELECT count(*) FROM sqlite_master"));
    } catch (const DbError &e) {
        close();
        if (inUse(e))
            throw OpenError(OpenError::Kind::Locked, inUseText(shown), e.details());
        throw OpenError(OpenError::Kind::Damaged,
                        QStringLiteral("The database file %1 is damaged and cannot be opened. It has not been "
                                       "changed.\r\nRestore your last good backup.")
                            .arg(shown),
                        e.details());
    }

    // Another program's file is refused before anything (even a pragma) is written to it.
    if (requireOurSchema) {
        bool ours = false;
        try {
            // Either the stamp or both core tables make a file ours, so a file holding Donors and
            // Donations without a stamp still passes. A DbError during the check counts as not
            // ours.
            ours = applicationId() == kApplicationId ||
                   (hasTable(QStringLiteral("Donors")) && hasTable(QStringLiteral("Donations")));
        } catch (const DbError &) {
            ours = false;
        }
        if (!ours) {
            close();
            throw OpenError(OpenError::Kind::Foreign,
                            QStringLiteral("%1 is a database of another program, not a Quillmere database. "
                                           "It has not been changed.")
                                .arg(shown));
        }
    }

    // A file a newer version has reshaped may hold what this version would lose or misread.
    try {
        // Only a stamped file is version-checked. The OpenError thrown here is not a DbError, so
        // it passes through the catch below unchanged.
        if (applicationId() == kApplicationId && userVersion() > kSchemaVersion) {
            const int version = userVersion();
            close();
            throw OpenError(OpenError::Kind::NewerVersion,
                            QStringLiteral("The database file %1 was written by a newer version of Quillmere, "
                                           "which this version cannot use safely. It has not been changed.\r\n"
                                           "Use the newer version of Quillmere with it.")
                                .arg(shown),
                            QStringLiteral("Database version %1; this program reads up to version %2.")
                                .arg(version)
                                .arg(kSchemaVersion));
        }
    } catch (const DbError &e) {
        close();
        throw OpenError(OpenError::Kind::Damaged,
                        QStringLiteral("The database file %1 cannot be read. It has not been changed.").arg(shown),
                        e.details());
    }

    try {
        if (mode == Mode::ReadWrite) {
            applyPragmas();
            // Another program in the middle of writing (its write transaction open) would see
            // its work and ours mixed, or make each of our writes fail later: find out now,
            // while nothing has been written. The probe writes nothing to the file.
            exec(QStringLiteral("BEGIN IMMEDIATE"));
            exec(QStringLiteral("ROLLBACK"));
        } else {
            // A read-only connection sets only foreign_keys, a setting of the connection alone.
            exec(QStringLiteral("PRAGMA foreign_keys=OFF"));
        }
    } catch (const DbError &e) {
        close();
        if (inUse(e))
            throw OpenError(OpenError::Kind::Locked, inUseText(shown), e.details());
        throw OpenError(OpenError::Kind::Damaged,
                        QStringLiteral("The database file %1 cannot be used. It has not been changed.").arg(shown),
                        e.details());
    }
}

void Database::create(const QString &path)
{
    close();
    // create() refuses any existing path, so it never overwrites a file. It also does not stamp
    // the file; stampAsOurs() does that.
    if (QFileInfo::exists(path))
        throw OpenError(OpenError::Kind::Other,
                        QStringLiteral("%1 already exists; a new database is never written over a file.")
                            .arg(nativePath(path)));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
        db.setDatabaseName(path);
        if (!db.open()) {
            const QString why = db.lastError().text();
            db = QSqlDatabase();
            close();
            throw OpenError(OpenError::Kind::Other, QStringLiteral("Cannot create %1: %2").arg(nativePath(path), why));
        }
    }
    m_path = path;
    registerFunctions();
    // Both of these run on an empty file, so applyPragmas() fixes its journal mode from the start.
    applyPragmas();
}

void Database::applyPragmas()
{
    // Library defaults differ between builds; the database must stay one file, synced.
    exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
    exec(QStringLiteral("PRAGMA synchronous=FULL"));
    exec(QStringLiteral("PRAGMA foreign_keys=OFF"));
    // The program's own connection: a claim looks up the donor of every donation it sums, and
    // with the library's default cache (2 MB) a large register's donors are read from the file
    // again and again. The cache only grows as pages are read.
    exec(QStringLiteral("PRAGMA cache_size=-65536"));
    // Reads through a map of the file rather than copies into that cache: the first claim of a
    // program just started reads its donors from pages already in the system's memory at the
    // cost of a warm cache (about 40% less work on a large register). Writes still go through
    // the journal as before. 256 MB covers a register of a million donations.
    exec(QStringLiteral("PRAGMA mmap_size=268435456"));
}

void Database::close()
{
    // The cached queries are dropped before the connection is removed, even when no connection
    // exists, because queries still alive would keep the connection in use.
    m_cache.clear();
    if (!QSqlDatabase::contains(m_connection))
        return;
    {
        // Scoped so this copy of the handle is destroyed before removeDatabase() runs.
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
    // The savepoint depth that Transaction keeps starts again from zero on the next connection.
    m_savepointDepth = 0;
}

QSqlQuery Database::prepare(const QString &sql)
{
    QSqlQuery q(handle());
    // Forward-only lets the driver step through rows without buffering them for going back.
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw DbError(QStringLiteral("The database refused a statement"), sql, q.lastError().text(),
                      resultCode(q.lastError()));
    return q;
}

QSqlQuery &Database::cached(const QString &sql)
{
    auto it = m_cache.find(sql);
    if (it == m_cache.end())
        it = m_cache.insert(sql, std::make_shared<QSqlQuery>(prepare(sql)));
    (*it)->finish();
    // The reference stays valid only until close() clears the cache, which also happens when
    // open() or create() is called again.
    return **it;
}

namespace {

// A text with a half of a surrogate pair on its own (pasted from a broken source, or made by a
// program) would be stored as bytes that are not UTF-8, and read back with the next letter
// swallowed. Each such half becomes U+FFFD, the replacement character; the rest is kept.
QVariant StorableText(const QVariant &v)
{
    // Values that are not strings, nulls and numbers among them, pass through unchanged.
    if (v.typeId() != QMetaType::QString)
        return v;
    QString text = v.toString();
    bool changed = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i; // a whole pair
        } else if (text[i].isSurrogate()) {
            text[i] = QChar::ReplacementCharacter;
            changed = true;
        }
    }
    // When nothing changed, the original variant is returned as it came.
    return changed ? QVariant(text) : v;
}

} // namespace

void Database::run(QSqlQuery &query, const QVariantList &binds)
{
    // Values are bound by position, so they must follow the order of the "?" placeholders.
    for (int i = 0; i < binds.size(); ++i)
        query.bindValue(i, StorableText(binds[i]));
    if (!query.exec())
        throw DbError(QStringLiteral("A database operation failed"), query.lastQuery(), query.lastError().text(),
                      resultCode(query.lastError()));
}

QSqlQuery Database::exec(const QString &sql, const QVariantList &binds)
{
    // Only exec() checks that the connection is open. prepare() and run() assume it.
    if (!isOpen())
        throw DbError(QStringLiteral("The database is not open"), sql);
    QSqlQuery q(handle());
    q.setForwardOnly(true);
    // With no binds the text runs directly, without a separate prepare step.
    if (binds.isEmpty()) {
        if (!q.exec(sql))
            throw DbError(QStringLiteral("A database operation failed"), sql, q.lastError().text(),
                          resultCode(q.lastError()));
        return q;
    }
    if (!q.prepare(sql))
        throw DbError(QStringLiteral("The database refused a statement"), sql, q.lastError().text(),
                      resultCode(q.lastError()));
    run(q, binds);
    return q;
}

QVariant Database::scalar(const QString &sql, const QVariantList &binds)
{
    QSqlQuery q = exec(sql, binds);
    // A statement that yields no row gives a null QVariant; scalar(...).toInt() then reads 0.
    return q.next() ? q.value(0) : QVariant();
}

QStringList Database::tables()
{
    QStringList out;
    QSqlQuery q = exec(QStringLiteral(
        "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY rowid"));
    while (q.next())
        out << q.value(0).toString();
    return out;
}

QStringList Database::views()
{
    QStringList out;
    QSqlQuery q = exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type='view' ORDER BY rowid"));
    while (q.next())
        out << q.value(0).toString();
    return out;
}

bool Database::hasTable(const QString &name)
{
    // NOCASE means "donors" matches a table named "Donors".
    return scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='table' AND name = ? COLLATE NOCASE"),
                  {name})
               .toInt() > 0;
}

bool Database::hasView(const QString &name)
{
    return scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='view' AND name = ? COLLATE NOCASE"),
                  {name})
               .toInt() > 0;
}

static FieldInfo describe(const QString &name, const QString &declared)
{
    FieldInfo f;
    f.name = name;
    const QString t = declared.toUpper();
    // Pulls the width out of a declared type, for example "VARCHAR(50)" gives 50.
    static const QRegularExpression width(QStringLiteral("\\(\\s*(\\d+)\\s*\\)"));
    // An empty declared type reads as Text. A type matching no branch, such as "NUMERIC", keeps
    // the Text default with width 0, and "DATETIME" reads as Date because of its prefix.
    if (t.startsWith(QLatin1String("VARCHAR")) || t.startsWith(QLatin1String("CHAR")) ||
        t.startsWith(QLatin1String("TEXT")) || t.startsWith(QLatin1String("NVARCHAR")) || t.isEmpty()) {
        f.type = FieldType::Text;
        if (auto m = width.match(t); m.hasMatch())
            f.width = m.captured(1).toInt();
    } else if (t.startsWith(QLatin1String("SMALLINT"))) {
        f.type = FieldType::Integer;
    } else if (t.startsWith(QLatin1String("INTEGER")) || t.startsWith(QLatin1String("INT")) ||
               t.startsWith(QLatin1String("BIGINT"))) {
        f.type = FieldType::Long;
    } else if (t.startsWith(QLatin1String("REAL")) || t.startsWith(QLatin1String("FLOAT")) ||
               t.startsWith(QLatin1String("DOUBLE")) || t.startsWith(QLatin1String("SINGLE"))) {
        f.type = FieldType::Single;
    } else if (t.startsWith(QLatin1String("CURRENCY"))) {
        f.type = FieldType::Currency;
    } else if (t.startsWith(QLatin1String("DATE"))) {
        f.type = FieldType::Date;
    } else if (t.startsWith(QLatin1String("BOOLEAN")) || t.startsWith(QLatin1String("YESNO"))) {
        f.type = FieldType::YesNo;
    }
    return f;
}

std::vector<FieldInfo> Database::fields(const QString &table)
{
    std::vector<FieldInfo> out;
    QSqlQuery q = exec(QStringLiteral("SELECT name, type FROM pragma_table_info(?)"), {table});
    while (q.next())
        out.push_back(describe(q.value(0).toString(), q.value(1).toString()));
    return out;
}

std::optional<FieldInfo> Database::field(const QString &table, const QString &name)
{
    // Reads every column again on each call and returns the first whose name matches without
    // regard to case.
    for (const FieldInfo &f : fields(table))
        if (f.name.compare(name, Qt::CaseInsensitive) == 0)
            return f;
    return std::nullopt;
}

QString Database::Quote(const QString &name)
{
    QString n = name;
    // For example, my"col becomes "my""col".
    n.replace(u'"', QStringLiteral("\"\""));
    return u'"' + n + u'"';
}

QString Database::DeclaredType(const FieldDef &f)
{
    switch (f.type) {
    case FieldType::Text:
        // COLLATE NOCASE makes comparisons and sorts on the column ignore ASCII case.
        return f.width > 0 ? QStringLiteral("VARCHAR(%1) COLLATE NOCASE").arg(f.width)
                           : QStringLiteral("TEXT COLLATE NOCASE");
    // INTEGER PRIMARY KEY makes the column the rowid itself.
    case FieldType::Long: return f.primaryKey ? QStringLiteral("INTEGER PRIMARY KEY") : QStringLiteral("INTEGER");
    case FieldType::Integer: return QStringLiteral("SMALLINT");
    case FieldType::Single: return QStringLiteral("REAL");
    case FieldType::Currency: return QStringLiteral("CURRENCY");
    case FieldType::Date: return QStringLiteral("DATE");
    // NOT NULL DEFAULT 0 means a row left unset reads as No. YesNo() stores Yes as -1.
    case FieldType::YesNo: return QStringLiteral("BOOLEAN NOT NULL DEFAULT 0");
    // AUTOINCREMENT keeps the rowid from reusing a number once deleted. describe() reads this
    // declared type back as Long, not Counter.
    case FieldType::Counter: return QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
    }
    // Reached only for a value outside the listed enumerators.
    return QStringLiteral("TEXT");
}

void Database::createTable(const QString &name, const std::vector<FieldDef> &defs)
{
    QStringList cols;
    for (const FieldDef &f : defs)
        cols << Quote(f.name) + u' ' + DeclaredType(f);
    // Each type read back by describe() gives the same FieldType, except Counter, which returns as
    // Long. VARCHAR(n) returns Text with width n.
    exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(Quote(name), cols.join(QStringLiteral(", "))));
}

void Database::addField(const QString &table, const FieldDef &f)
{
    exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(Quote(table), Quote(f.name), DeclaredType(f)));
}

void Database::createOrReplaceView(const QString &name, const QString &selectSql)
{
    // The drop and the create run in one transaction. If the create fails, the destructor rolls
    // back and the old view stays.
    Transaction t(*this);
    exec(QStringLiteral("DROP VIEW IF EXISTS %1").arg(Quote(name)));
    exec(QStringLiteral("CREATE VIEW %1 AS %2").arg(Quote(name), selectSql));
    t.commit();
}

int Database::applicationId()
{
    // An unstamped file reads 0 here.
    return scalar(QStringLiteral("PRAGMA application_id")).toInt();
}

int Database::userVersion()
{
    return scalar(QStringLiteral("PRAGMA user_version")).toInt();
}

void Database::stampAsOurs()
{
    exec(QStringLiteral("PRAGMA application_id=%1").arg(kApplicationId));
    exec(QStringLiteral("PRAGMA user_version=%1").arg(kSchemaVersion));
}

} // namespace quill
