#pragma once
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QHash>
#include <QVariant>
#include <memory>
#include <optional>
#include "engine/core/QuillError.h"
#include <stdexcept>
#include <vector>

struct sqlite3_stmt;

namespace quill {

// An engine error that no check foresaw: carries the statement, the driver's words and the
// engine's result code, so the window that ends the operation can say what happened.
class DbError : public QuillError {
public:
    DbError(const QString &message, const QString &sql = {}, const QString &driverMessage = {}, int code = 0);
    QString message() const { return m_message; }
    QString sql() const { return m_sql; }
    QString driverMessage() const { return m_driver; }
    // SQLite's primary result code (SQLITE_FULL, SQLITE_BUSY, ...); 0 when not known.
    int code() const { return m_code; }
    // userText() is what a person is shown, by the result code: what happened and what to do,
    // in plain words. details() is the message, the driver's words and the statement.

private:
    QString m_message, m_sql, m_driver;
    int m_code = 0;
};

// A database file that cannot be used, with a message fit for the user and, apart from it,
// the technical detail (the engine's own words) for the message box's details section.
class OpenError : public QuillError {
public:
    // Locked: another program holds the file while it writes.
    enum class Kind {
        Missing,
        NotDatabase,
        Damaged,
        Foreign,
        OldWindowsVersion,
        NewerVersion,
        ReadOnly,
        Locked,
        Other
    };
    OpenError(Kind kind, const QString &message, const QString &details = {});
    Kind kind() const { return m_kind; }
    QString message() const { return userText(); }

private:
    Kind m_kind;
};

enum class FieldType { Text, Long, Integer, Single, Currency, Date, YesNo, Counter };

struct FieldDef {
    QString name;
    FieldType type = FieldType::Text;
    int width = 0;           // text only; 0 means a long text
    bool primaryKey = false; // Long only: the record number
};

struct FieldInfo {
    QString name;
    FieldType type = FieldType::Text;
    int width = 0;
};

// One open SQLite file through Qt SQL. Opening never creates: the file is checked first,
// and a missing, foreign, damaged or read-only file is refused with an OpenError.
class Database {
public:
    enum class Mode { ReadWrite, ReadOnly };

    static constexpr int kApplicationId = 0x5155494C; // "QUIL"
    static constexpr int kSchemaVersion = 1;

    Database();
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // Throws OpenError. requireOurSchema: refuse a database that is neither stamped as
    // ours nor holds the core tables (another program's file).
    void open(const QString &path, Mode mode = Mode::ReadWrite, bool requireOurSchema = true);
    // Creates a new, empty file (only the template builder and tests make files).
    void create(const QString &path);
    void close();
    bool isOpen() const;
    QString path() const { return m_path; }
    QSqlDatabase handle() const;

    // Checks a file on disk without opening it: missing, not SQLite, old Windows version.
    static void CheckFile(const QString &path);

    // Rows. Every value from a person or a row is bound, never spliced into the text.
    QSqlQuery exec(const QString &sql, const QVariantList &binds = {});
    QVariant scalar(const QString &sql, const QVariantList &binds = {});
    QSqlQuery prepare(const QString &sql);
    void run(QSqlQuery &query, const QVariantList &binds = {});
    // A prepared statement kept for the life of the connection: for the small lookups
    // that run once per row of a big operation.
    QSqlQuery &cached(const QString &sql);

    // Catalogue. Names compare without regard to case; the engine's own tables are never listed.
    QStringList tables();
    QStringList views();
    bool hasTable(const QString &name);
    bool hasView(const QString &name);
    std::vector<FieldInfo> fields(const QString &table);
    std::optional<FieldInfo> field(const QString &table, const QString &name);
    void createTable(const QString &name, const std::vector<FieldDef> &fields);
    void addField(const QString &table, const FieldDef &field);
    void createOrReplaceView(const QString &name, const QString &selectSql);

    int applicationId();
    int userVersion();
    void stampAsOurs();

    static QString Quote(const QString &name); // [Name] -> "Name"
    static QString DeclaredType(const FieldDef &f);

private:
    void applyPragmas();
    void registerFunctions();
    friend class Transaction;
    QString m_connection;
    QString m_path;
    int m_savepointDepth = 0;
    QHash<QString, std::shared_ptr<QSqlQuery>> m_cache;
};

// Reads the rows of one statement straight from SQLite, without Qt SQL's per-value boxing:
// for the big lists that are rebuilt often (100,000 donors). Values are read by column index.
class RowStream {
public:
    RowStream(Database &db, const QString &sql);
    ~RowStream();
    RowStream(const RowStream &) = delete;
    RowStream &operator=(const RowStream &) = delete;
    bool next();
    qint64 integer(int column) const;
    QString text(int column) const; // no value reads as the empty text
    bool isNull(int column) const;
    // How the value is stored (SQLite keeps the kind with each value, whatever the field).
    enum class Kind { Integer, Real, Text, Blob, Null };
    Kind kind(int column) const;
    // A text value's bytes (UTF-8) as stored, valid until the next row.
    QByteArrayView bytes(int column) const;

private:
    ::sqlite3_stmt *m_stmt = nullptr;
    QString m_sql;
};

// One transaction over a block of work: committed by commit(), rolled back otherwise.
// Guards nest (savepoints), so an operation may call another that guards its own work.
class Transaction {
public:
    explicit Transaction(Database &db);
    ~Transaction();
    void commit();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

private:
    Database &m_db;
    QString m_name;
    bool m_done = false;
};

// Yes/No values as the database stores them.
inline QVariant YesNo(bool v)
{
    return v ? -1 : 0;
}
inline bool IsYes(const QVariant &v)
{
    return !v.isNull() && v.toLongLong() != 0;
}

} // namespace quill
