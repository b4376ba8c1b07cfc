#include "tests/support/TestSession.h"
#include "engine/core/Dates.h"
#include <QFile>
#include <QTest>

namespace quill::test {

QString TestSession::templatePath()
{
    return QStringLiteral(QUILL_BIN_DIR "/empty.mdb");
}

TestSession::TestSession(QDate today) : clock(today)
{
    const QString db = m_dir.filePath(Session::kDatabaseName);
    if (!QFile::copy(templatePath(), db))
        qFatal("cannot copy the template %s", qPrintable(templatePath()));
    QFile::setPermissions(db, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    s.WorkingDirectory = m_dir.path();
    s.ExecutableDirectory = QStringLiteral(QUILL_BIN_DIR);
    s.DatabasePath = db;
    s.Today = today;
    s.prompter = &prompter;
    s.clock = &clock;
    s.Db.open(db);
}

TestSession::~TestSession()
{
    s.Db.close();
}

void TestSession::addDonor(qint32 number, const QString &surname, const QString &firstNames, const QString &title,
                           bool declaration, QDate from, QDate to, bool oneOff)
{
    s.Db.exec(QStringLiteral("INSERT INTO [Donors] ([Donor Number], [Surname], [First Names], [Title], [Declaration?], "
                             "[Declaration From], [Declaration To], [One Off?], [Address Line 1], [Address Line 2], "
                             "[Address Line 3], [Town or County], [PostCode]) VALUES (?,?,?,?,?,?,?,?,'','','','','')"),
              {number, surname, firstNames, title, YesNo(declaration), DateToDb(from),
               DateToDb(to.isValid() ? to : OpenEndedDate()), YesNo(oneOff)});
}

void TestSession::setRate(int yearEnded, int rate)
{
    s.Db.exec(QStringLiteral("INSERT INTO [Tax Rates] ([Year Ended], [Tax Rate]) VALUES (?, ?)"), {yearEnded, rate});
}

} // namespace quill::test
