#include "engine/donations/Acknowledge.h"
#include "engine/core/Database.h"
#include "engine/core/Dates.h"
#include "engine/core/Format.h"
#include "engine/core/Money.h"
#include "engine/core/Session.h"
#include "engine/donations/MailMergeFile.h"
#include "engine/donors/DonorNames.h"

namespace quill {

namespace {

const QStringList kHeader = {QStringLiteral("Title"),      QStringLiteral("Surname"),  QStringLiteral("FirstNames"),
                             QStringLiteral("Salutation"), QStringLiteral("Address1"), QStringLiteral("Address2"),
                             QStringLiteral("Address3"),   QStringLiteral("Town"),     QStringLiteral("Postcode"),
                             QStringLiteral("Date"),       QStringLiteral("Amount"),   QStringLiteral("Fund")};

QString Text(const QSqlQuery &q, int column)
{
    return q.value(column).isNull() ? QString() : q.value(column).toString();
}

} // namespace

std::vector<qint32> UnacknowledgedDonations(Database &db)
{
    std::vector<qint32> numbers;
    RowStream rows(db, QStringLiteral("SELECT d.[Donation Number] FROM [Donations] d INNER JOIN [Donors] o "
                                      "ON o.[Donor Number] = d.[Donor Number] WHERE d.[Acknowledged?] = 0 "
                                      "ORDER BY d.[Donation Number]"));
    while (rows.next())
        numbers.push_back(qint32(rows.integer(0)));
    return numbers;
}

QString AcknowledgeLine(Session &s, qint32 donation)
{
    Database &db = s.Db;
    QSqlQuery &q = db.cached(QStringLiteral(
        "SELECT o.[Title], o.[Surname], o.[First Names], o.[Declaration?], d.[Date], d.[Reference], d.[Fund], "
        "d.[Amount], d.[Claimed?] FROM [Donations] d INNER JOIN [Donors] o ON o.[Donor Number] = d.[Donor Number] "
        "WHERE d.[Donation Number] = ?"));
    db.run(q, {donation});
    QString line;
    if (q.next()) {
        const Money amount = Money::fromDb(q.value(7), QStringLiteral("Donations"), donation, QStringLiteral("Amount"));
        line =
            FormatFixed(FormatDonorName(Text(q, 0), Text(q, 1), Text(q, 2)), QStringLiteral("!@@@@@@@@@@@@@@@@@@@@")) +
            (IsYes(q.value(3)) ? QStringLiteral("Yes  ") : QStringLiteral("No   ")) +
            FormatFixed(FormatDate(DateFromDb(q.value(4)), s.DefaultDateFormat), QStringLiteral("!@@@@@@@@@@@@")) +
            FormatFixed(Text(q, 5), QStringLiteral("!@@@@@@@@@@@@@@")) +
            FormatFixed(Text(q, 6), QStringLiteral("!@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@"))
            // An amount is never cut: a cut figure would read as another amount.
            + amount.format().rightJustified(12, u' ') +
            (IsYes(q.value(8)) ? QStringLiteral("  Yes") : QStringLiteral("  No"));
    }
    q.finish();
    return line;
}

bool WriteAcknowledgementFile(Database &db, const QString &path, const QList<qint32> &donations, QString *why)
{
    MailMergeFile file(path, kHeader);
    if (!file.open()) {
        *why = file.error();
        return false;
    }
    QSqlQuery &q = db.cached(QStringLiteral(
        "SELECT o.[Title], o.[Surname], o.[First Names], o.[Salutation], o.[Address Line 1], o.[Address Line 2], "
        "o.[Address Line 3], o.[Town or County], o.[PostCode], d.[Date], d.[Amount], d.[Fund] "
        "FROM [Donors] o INNER JOIN [Donations] d ON o.[Donor Number] = d.[Donor Number] WHERE d.[Donation Number] = "
        "?"));
    for (qint32 n : donations) {
        db.run(q, {n});
        if (!q.next())
            continue; // gone since the list was filled: there is nobody to write to
        for (int c = 0; c < 9; ++c)
            file.field(q.value(c));
        file.field(DateFromDb(q.value(9)));
        file.field(Money::fromDb(q.value(10), QStringLiteral("Donations"), n, QStringLiteral("Amount")).format());
        file.field(q.value(11), true);
        q.finish();
        if (!file.ok())
            break;
    }
    q.finish();
    if (!file.commit()) {
        *why = file.error();
        return false;
    }
    return true;
}

bool AcknowledgeDonations(Session &s, const QList<qint32> &donations)
{
    if (donations.isEmpty()) {
        s.prompter->message(AcknowledgeText::NoneSelected);
        return false;
    }
    if (s.prompter->yes(AcknowledgeText::Question)) {
        SaveFileRequest request;
        request.title = AcknowledgeText::DialogTitle;
        request.defaultExtension = QStringLiteral("csv");
        request.filter = QStringLiteral("Data Files (*.csv)|*.csv|All Files (*.*)|*.*|");
        const std::optional<QString> path = s.fileChooser ? s.fileChooser->chooseSaveFile(request) : std::nullopt;
        if (!path) {
            s.prompter->message(AcknowledgeText::Abandoned);
            return false;
        }
        QString why;
        if (!WriteAcknowledgementFile(s.Db, *path, donations, &why)) {
            s.prompter->message(QStringLiteral("The data for letters could not be written to ") + *path +
                                    QStringLiteral(" (") + why +
                                    QStringLiteral("). No donation was marked as acknowledged: check that the disk "
                                                   "has room and that the folder can be written to, then try again."),
                                Prompter::Icon::Exclamation);
            return false;
        }
    }

    // Every selected donation or none: one transaction, one disk sync.
    Transaction t(s.Db);
    QSqlQuery mark =
        s.Db.prepare(QStringLiteral("UPDATE [Donations] SET [Acknowledged?] = -1 WHERE [Donation Number] = ?"));
    for (qint32 n : donations)
        s.Db.run(mark, {n});
    t.commit();
    return true;
}

} // namespace quill
