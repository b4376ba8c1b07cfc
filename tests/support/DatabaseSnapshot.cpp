#include "tests/support/DatabaseSnapshot.h"
#include "engine/core/Database.h"
#include <QCryptographicHash>
#include <QFile>
#include <QSqlQuery>
#include <algorithm>

namespace quill::test {

QByteArray ContentChecksum(Database &db)
{
    QStringList tables = db.tables();
    // Tables are sorted case-insensitively, so the hash does not depend on the order in which
    // db.tables() lists them.
    std::sort(tables.begin(), tables.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    QCryptographicHash all(QCryptographicHash::Sha256);
    for (const QString &table : tables) {
        // Each row as one text of its quoted values, sorted by the engine: the order of the
        // rows and of the pages does not matter, every value does.
        QStringList values;
        for (const FieldInfo &f : db.fields(table))
            values << QStringLiteral("quote(%1)").arg(Database::Quote(f.name));
        QSqlQuery q = db.exec(QStringLiteral("SELECT %1 AS r FROM %2 ORDER BY r")
                                  .arg(values.join(QStringLiteral(" || ',' || ")), Database::Quote(table)));
        all.addData(table.toLower().toUtf8());
        // The group separator ends the table name and the record separator ends each row, so rows
        // cannot run into each other or into the next table's name.
        all.addData(QByteArrayView("\x1d", 1));
        while (q.next()) {
            all.addData(q.value(0).toString().toUtf8());
            all.addData(QByteArrayView("\x1e", 1));
        }
    }
    return all.result().toHex();
}

QByteArray ContentChecksum(const QString &path, QString *why)
{
    Database db;
    try {
        db.open(path);
        QSqlQuery q = db.exec(QStringLiteral("PRAGMA integrity_check"));
        // Only the first row of the check's report is kept, both for the verdict and for `why`.
        const QString verdict = q.next() ? q.value(0).toString() : QString();
        if (verdict != QLatin1String("ok")) {
            if (why)
                *why = QStringLiteral("integrity check: ") + verdict;
            return {};
        }
        return ContentChecksum(db);
    } catch (const OpenError &e) {
        if (why)
            *why = e.message();
    } catch (const DbError &e) {
        if (why)
            *why = e.userText();
    }
    return {};
}

Prompter::Answer AnsweringPrompter::ask(const QString &text, Buttons buttons, Icon icon, const QString &)
{
    shown.append({text, buttons, icon});
    // Ok for a message with only an OK button, Yes for any question.
    return buttons == Buttons::Ok ? Answer::Ok : Answer::Yes;
}

QStringList AnsweringPrompter::texts() const
{
    QStringList out;
    for (const Shown &s : shown)
        out << s.text;
    return out;
}

} // namespace quill::test
