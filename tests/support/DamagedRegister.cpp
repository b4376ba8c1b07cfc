/*
 * Builds a register for the damage tests by copying the template and filling it in one
 * transaction, then spoils it by writing straight to the file. Both damage functions find the
 * [Donations] leaf pages through SQLite's dbstat table on their own named connection. That
 * connection is closed and removed before the file is opened for raw writes. DamageDonations
 * overwrites every such page, while FlipBitInADonation changes one byte on the first of them.
 */
#include "tests/support/DamagedRegister.h"
#include "tests/support/TestSession.h"
#include "engine/core/Database.h"
#include <QFile>
#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

namespace quill::test {

void MakeRegister(const QString &path)
{
    // QFile::copy carries the template's permissions over, so the copy is made owner-writable
    // before it is opened.
    QVERIFY(QFile::copy(TestSession::templatePath(), path));
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    Database db;
    db.open(path);
    Transaction t(db);
    for (int d = 1; d <= 20; ++d)
        db.exec(QStringLiteral("INSERT INTO [Donors] ([Donor Number], [Surname], [Declaration To]) VALUES (?, ?, "
                               "'2199-12-31')"),
                {d, QStringLiteral("Donor %1").arg(d)});
    // Donor numbers cycle through 1 + n % 20: donation 1 goes to donor 2, donation 19 to donor 20
    // and donation 20 to donor 1, so each donor gets 150 donations. Every donation has the same
    // amount and tax, which the byte search in FlipBitInADonation relies on.
    for (int n = 1; n <= 3000; ++n)
        db.exec(QStringLiteral("INSERT INTO [Donations] ([Donation Number], [Donor Number], [Date], [Fund], [Amount], "
                               "[Tax Recoverable]) VALUES (?, ?, '2004-06-12', 'General', 100000, 28205)"),
                {n, 1 + n % 20});
    db.exec(
        QStringLiteral("INSERT INTO [Parameters] ([Name], [Value]) VALUES ('Charity Name', 'Friends of the Mill')"));
    t.commit();
}

namespace {

// The leaf pages of [Donations] and the page size.
QList<qint64> DonationLeafPages(const QString &path, int &pageSize)
{
    QList<qint64> pages;
    {
        QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("pages"));
        raw.setDatabaseName(path);
        if (!raw.open())
            qFatal("cannot open %s", qPrintable(path));
        QSqlQuery q(raw);
        // dbstat is SQLite's virtual table of page usage; its pageno counts from 1.
        q.exec(QStringLiteral("SELECT pageno FROM dbstat WHERE name = 'Donations' AND pagetype = 'leaf'"));
        while (q.next())
            pages << q.value(0).toLongLong();
        q.exec(QStringLiteral("PRAGMA page_size"));
        q.next();
        pageSize = q.value(0).toInt();
        q = QSqlQuery();
        raw.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("pages"));
    return pages;
}

} // namespace

void DamageDonations(const QString &path)
{
    int pageSize = 0;
    const QList<qint64> pages = DonationLeafPages(path, pageSize);
    QVERIFY(pages.size() > 10);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    for (qint64 page : pages) {
        // Pages count from 1, so page p starts at byte (p - 1) * pageSize; each leaf page is then
        // filled with one repeated byte.
        QVERIFY(f.seek((page - 1) * pageSize));
        QCOMPARE(f.write(QByteArray(pageSize, char(0xA5))), qint64(pageSize));
    }
}

void FlipBitInADonation(const QString &path)
{
    int pageSize = 0;
    const QList<qint64> pages = DonationLeafPages(path, pageSize);
    QVERIFY(!pages.isEmpty() && pageSize > 0);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    const qint64 at = (pages.first() - 1) * pageSize;
    QVERIFY(f.seek(at));
    QByteArray page = f.read(pageSize);
    // The amount and the tax as SQLite stores them in the record's body: 100000 in three bytes,
    // then 28205 in two.
    const qsizetype amount = page.indexOf(QByteArray("\x01\x86\xA0\x6E\x2D", 5));
    QVERIFY(amount >= 0);
    // Only the first match on the first leaf page is changed, so exactly one record's amount
    // differs while the page stays well-formed.
    page[amount + 2] = char(0xA1);
    QVERIFY(f.seek(at));
    QCOMPARE(f.write(page), qint64(pageSize));
}

} // namespace quill::test
