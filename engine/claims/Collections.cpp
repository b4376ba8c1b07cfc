/*
 * Reads, checks and writes the charity's register of collections and its top-up settings through
 * the Database. Every loader uses the shared column list kSelect and builds each Collection with
 * ReadRow. Each write runs inside a Transaction that is committed only after its last statement.
 * Amending and deleting first ask ChangeRefusal, inside that transaction, whether the row is gone,
 * claimed or held by a claim, and throw QuillError with its words if so. StoreTopUpSettings first
 * runs TopUpSettingsProblem, then writes the two parameters, the buildings and the connected
 * charities together, and refuses to remove a building that collections still name.
 */
#include "engine/claims/Collections.h"
#include "engine/claims/ClaimRecord.h"
#include "engine/claims/ScheduleChecks.h"
#include "engine/core/Dates.h"
#include "engine/core/Database.h"
#include "engine/core/Format.h"
#include "engine/core/Numbering.h"
#include "engine/core/Settings.h"
#include "engine/core/TaxRules.h"
#include <QRegularExpression>
#include <QSet>

namespace quill {

namespace {

// Passed to Money::fromDb together with the row's number and the column name whenever an amount is
// read.
const QString kTable = QStringLiteral("Collections");

// The widths of the columns, as the schema declares them; stored texts are cut to them.
constexpr int kKindWidth = 16;
constexpr int kNoteWidth = 255;
// These widths also bound the lengths TopUpSettingsProblem accepts, so a name that is too long is
// refused with a message before CutTo would shorten it.
constexpr int kBuildingNameWidth = 160;
constexpr int kAddressWidth = 40;
constexpr int kCharityNameWidth = 160;

// The earliest date CollectionProblem accepts: a collection dated 5 April 2013 gets BeforeScheme,
// while one dated 6 April 2013 passes this check.
const QDate kSchemeStart(2013, 4, 6);

// A removed building's number is never given to a new one: a claim's top-ups name their building
// by number, and must go on naming the one they were claimed for.
const QString kLargestBuildingNumber =
    QStringLiteral("SELECT max(n) FROM (SELECT max([Building Number]) AS n FROM [Community Buildings] "
                   "UNION ALL SELECT max([Building Number]) FROM [Claim Top-ups])");

// Ends with a space so a WHERE text can be appended directly; the column order must match the
// indexes 0 to 8 that ReadRow reads.
const QString kSelect =
    QStringLiteral("SELECT [Collection Number], [Date], [Amount], [Building Number], [Kind], [Note], [Claim Number], "
                   "[Claimed?], [Date Claimed] FROM [Collections] ");
// Newest date first; within one day the collection number gives a fixed order.
const QString kOrder = QStringLiteral(" ORDER BY [Date] DESC, [Collection Number]");

// Builds one Collection from the query's current row by column position, so it depends on
// kSelect's column order.
Collection ReadRow(const QSqlQuery &q)
{
    Collection c;
    c.number = q.value(0).toInt();
    c.date = DateFromDb(q.value(1));
    c.amount = Money::fromDb(q.value(2), kTable, c.number, QStringLiteral("Amount"));
    c.building = q.value(3).toInt();
    // A row written without a kind (by another tool) was cash: contactless came later.
    c.kind = GiftKindFromName(q.value(4).toString()).value_or(GiftKind::Cash);
    c.note = q.value(5).toString();
    // A NULL [Claim Number] converts to 0, so a collection held by no claim reads as claimNumber
    // 0.
    c.claimNumber = q.value(6).toInt();
    c.claimed = IsYes(q.value(7));
    c.dateClaimed = DateFromDb(q.value(8));
    return c;
}

// Steps the query from before its first row and keeps the rows in the order the query returns
// them.
std::vector<Collection> ReadAll(QSqlQuery &q)
{
    std::vector<Collection> out;
    while (q.next())
        out.push_back(ReadRow(q));
    return out;
}

// Building 0 means the collection was taken outside the community buildings, and it is stored as
// NULL rather than as 0.
QVariant BuildingToDb(qint32 building)
{
    return building == 0 ? QVariant() : QVariant(building);
}

// Why a collection may not be changed: it is gone, claimed, or held by a claim that has not been
// withdrawn; empty when it may.
QString ChangeRefusal(Database &db, qint32 number)
{
    // The checks run in a fixed order: a missing row, then the claimed flag, then the claim
    // number, then the holding claim's state.
    QSqlQuery q = db.exec(QStringLiteral("SELECT [Claimed?], [Claim Number] FROM [Collections] "
                                         "WHERE [Collection Number] = ?"),
                          {number});
    if (!q.next())
        return CollectionText::NotFound;
    if (IsYes(q.value(0)))
        return CollectionText::Claimed;
    // With no claim number the row is free. With claim 12 in the Withdrawn state the result is
    // also empty; in any other state it reads "This collection is part of claim 12, which has not
    // been withdrawn…".
    if (q.value(1).isNull())
        return {};
    const qint32 claim = q.value(1).toInt();
    QSqlQuery c = db.exec(QStringLiteral("SELECT [State] FROM [Claims] WHERE [Claim Number] = ?"), {claim});
    // A claim number that names no claim holds nothing; a withdrawn claim has let its rows go.
    if (!c.next() || c.value(0).toString().compare(ClaimState::Withdrawn, Qt::CaseInsensitive) == 0)
        return {};
    return CollectionText::ClaimHeld + QString::number(claim) + CollectionText::ClaimHeldEnd;
}

// Callers open their Transaction before calling this, so a refusal throws before their UPDATE or
// DELETE runs and before any commit.
void CheckMayChange(Database &db, qint32 number)
{
    if (const QString refusal = ChangeRefusal(db, number); !refusal.isEmpty())
        throw QuillError(refusal);
}

bool IsYesText(const QString &value)
{
    // Leading and trailing spaces are ignored and case does not matter, so " yes " counts as on.
    // Any other text, including an empty one, counts as off.
    return value.trimmed().compare(QStringLiteral("Yes"), Qt::CaseInsensitive) == 0;
}

QString YesNoText(bool on)
{
    return on ? QStringLiteral("Yes") : QStringLiteral("No");
}

// How a building or charity is named in a message: by its name, or by its place in the list.
QString Called(const QString &name, const QString &what, std::size_t index)
{
    // A blank name falls back to the 1-based position: an empty name at index 2, with what =
    // "community building", gives "community building 3".
    const QString n = name.trimmed();
    return n.isEmpty() ? what + u' ' + QString::number(index + 1) : n;
}

} // namespace

QString GiftKindName(GiftKind kind)
{
    // Every kind other than Contactless is named "cash".
    return kind == GiftKind::Contactless ? QStringLiteral("contactless") : QStringLiteral("cash");
}

std::optional<GiftKind> GiftKindFromName(const QString &name)
{
    // The inverse of GiftKindName, trimmed and case-insensitive. Unknown text gives nullopt, which
    // ReadRow turns into Cash.
    const QString n = name.trimmed();
    if (n.compare(QStringLiteral("cash"), Qt::CaseInsensitive) == 0)
        return GiftKind::Cash;
    if (n.compare(QStringLiteral("contactless"), Qt::CaseInsensitive) == 0)
        return GiftKind::Contactless;
    return std::nullopt;
}

std::vector<Collection> LoadCollections(Database &db)
{
    QSqlQuery q = db.exec(kSelect + kOrder);
    return ReadAll(q);
}

std::vector<Collection> LoadCollections(Database &db, int taxYearEnded)
{
    // [Tax Year] is the value AddCollection and AmendCollection wrote from TaxYearOf(date), so
    // this matches that stored value, not the date itself.
    QSqlQuery q = db.exec(kSelect + QStringLiteral("WHERE [Tax Year] = ?") + kOrder, {taxYearEnded});
    return ReadAll(q);
}

std::optional<Collection> LoadCollection(Database &db, qint32 number)
{
    QSqlQuery q = db.exec(kSelect + QStringLiteral("WHERE [Collection Number] = ?"), {number});
    if (!q.next())
        return std::nullopt;
    return ReadRow(q);
}

std::vector<int> CollectionYears(Database &db)
{
    std::vector<int> years;
    // Rows with a NULL [Tax Year] add no year to the list.
    QSqlQuery q = db.exec(QStringLiteral("SELECT DISTINCT [Tax Year] FROM [Collections] WHERE [Tax Year] IS NOT NULL "
                                         "ORDER BY [Tax Year] DESC"));
    while (q.next())
        years.push_back(q.value(0).toInt());
    return years;
}

Money CollectionsTotal(const std::vector<Collection> &collections)
{
    // An empty list gives a default-constructed Money.
    Money total;
    for (const Collection &c : collections)
        total += c.amount;
    return total;
}

QString CollectionChangeRefusal(Database &db, qint32 number)
{
    return ChangeRefusal(db, number);
}

bool CollectionInClaim(Database &db, qint32 number)
{
    const QString refusal = ChangeRefusal(db, number);
    // NotFound is the only refusal that does not count here, so a collection that no longer exists
    // is reported as not in a claim.
    return !refusal.isEmpty() && refusal != CollectionText::NotFound;
}

QString CollectionProblem(Database &db, const Collection &c, const QDate &today)
{
    // The first failed check is returned. The date is checked for validity first, so the
    // comparisons after it never run on an invalid date.
    if (!c.date.isValid())
        return CollectionText::NoDate;
    if (c.date < kSchemeStart)
        return CollectionText::BeforeScheme;
    // An invalid today skips the future-date check.
    if (today.isValid() && c.date > today)
        return CollectionText::FutureDate;
    if (c.amount <= Money())
        return CollectionText::NoAmount;
    if (!TopUpKindAllowed(c.kind, c.date))
        return CollectionText::ContactlessTooEarly;
    // Building 0 is never looked up. Any other number must still be present in [Community
    // Buildings].
    if (c.building != 0 &&
        db.scalar(QStringLiteral("SELECT 1 FROM [Community Buildings] WHERE [Building Number] = ?"), {c.building})
            .isNull())
        return CollectionText::UnknownBuilding;
    return {};
}

qint32 AddCollection(Database &db, const Collection &c)
{
    // Only the date is checked here; the remaining CollectionProblem rules are not applied by this
    // function.
    if (!c.date.isValid())
        throw QuillError(CollectionText::NoDate);
    Transaction t(db);
    // The next number comes from the largest stored one and is taken inside the transaction,
    // before the INSERT.
    const qint32 number =
        NextNumberAfter(db.scalar(QStringLiteral("SELECT max([Collection Number]) FROM [Collections]")),
                        QStringLiteral("collection"));
    // A new row starts unclaimed ([Claimed?] = 0) with no claim number. The note is trimmed and
    // then cut to kNoteWidth.
    db.exec(QStringLiteral("INSERT INTO [Collections] ([Collection Number], [Date], [Tax Year], [Amount], "
                           "[Building Number], [Kind], [Note], [Claimed?]) VALUES (?, ?, ?, ?, ?, ?, ?, 0)"),
            {number, DateToDb(c.date), TaxYearOf(c.date), c.amount.toDb(), BuildingToDb(c.building),
             CutTo(GiftKindName(c.kind), kKindWidth), CutTo(c.note.trimmed(), kNoteWidth)});
    t.commit();
    return number;
}

void AmendCollection(Database &db, const Collection &c)
{
    if (!c.date.isValid())
        throw QuillError(CollectionText::NoDate);
    Transaction t(db);
    CheckMayChange(db, c.number);
    // The claim columns are not written, so an amendment never changes a row's claimed state. The
    // row to change is chosen by c.number.
    db.exec(QStringLiteral("UPDATE [Collections] SET [Date] = ?, [Tax Year] = ?, [Amount] = ?, [Building Number] = ?, "
                           "[Kind] = ?, [Note] = ? WHERE [Collection Number] = ?"),
            {DateToDb(c.date), TaxYearOf(c.date), c.amount.toDb(), BuildingToDb(c.building),
             CutTo(GiftKindName(c.kind), kKindWidth), CutTo(c.note.trimmed(), kNoteWidth), c.number});
    t.commit();
}

void DeleteCollection(Database &db, qint32 number)
{
    Transaction t(db);
    CheckMayChange(db, number);
    db.exec(QStringLiteral("DELETE FROM [Collections] WHERE [Collection Number] = ?"), {number});
    t.commit();
}

TopUpSettings LoadTopUpSettings(Database &db)
{
    TopUpSettings s;
    s.connected = IsYesText(GetParameter(db, TopUpParam::Connected));
    s.connectedByBuildings = IsYesText(GetParameter(db, TopUpParam::ConnectedByBuildings));
    QSqlQuery b = db.exec(QStringLiteral("SELECT [Building Number], [Name], [Address], [Postcode] "
                                         "FROM [Community Buildings] ORDER BY [Building Number]"));
    // Buildings and charities are read in number order.
    while (b.next())
        s.buildings.push_back(
            {b.value(0).toInt(), b.value(1).toString(), b.value(2).toString(), b.value(3).toString()});
    QSqlQuery c = db.exec(QStringLiteral("SELECT [Charity Number], [Name], [Reference] FROM [Connected Charities] "
                                         "ORDER BY [Charity Number]"));
    while (c.next())
        s.charities.push_back({c.value(0).toInt(), c.value(1).toString(), c.value(2).toString()});
    return s;
}

QString TopUpSettingsProblem(const TopUpSettings &settings)
{
    // Only the first problem is returned. Buildings are checked first, then the two flags, then
    // the charities.
    for (std::size_t i = 0; i < settings.buildings.size(); ++i) {
        const CommunityBuilding &b = settings.buildings[i];
        const QString called = Called(b.name, QStringLiteral("community building"), i);
        // An empty name is reported by its position alone, because Called would give the same
        // text.
        if (b.name.trimmed().isEmpty())
            return QStringLiteral("Type the name of community building %1.").arg(i + 1);
        // Lengths are measured on the trimmed text, which is also what StoreTopUpSettings stores.
        if (CharCount(b.name.trimmed()) > kBuildingNameWidth)
            return QStringLiteral("The name of %1 is too long: a building's name may have up to %2 characters.")
                .arg(called)
                .arg(kBuildingNameWidth);
        if (b.address.trimmed().isEmpty())
            return QStringLiteral("Type the first line of the address of %1.").arg(called);
        if (CharCount(b.address.trimmed()) > kAddressWidth)
            return QStringLiteral("The address of %1 is too long: type only its first line, up to %2 characters.")
                .arg(called)
                .arg(kAddressWidth);
        if (!IsUkPostcode(b.postcode.trimmed()))
            return QStringLiteral("The postcode of %1 must be a UK postcode in capitals with its space, such as "
                                  "AB1 2CD.")
                .arg(called);
    }
    // Claiming by buildings is allowed only when connected is also set; the reverse combination is
    // allowed.
    if (settings.connectedByBuildings && !settings.connected)
        return QStringLiteral("Connected charities can claim by community buildings only when this charity is "
                              "connected with other charities. Tick that box too, or clear this one.");
    if (settings.connected && settings.charities.empty())
        return QStringLiteral("This charity is marked as connected with other charities, but none is listed. Add "
                              "the charities it is connected with, or clear that box.");
    // The pattern is compiled once and matched against the trimmed reference. "AB12345" and "A1"
    // pass; "ab12345", "ABC1" and "AB123456" fail.
    static const QRegularExpression reference(QStringLiteral("^[A-Z]{1,2}[0-9]{1,5}$"));
    for (std::size_t i = 0; i < settings.charities.size(); ++i) {
        const ConnectedCharity &c = settings.charities[i];
        const QString called = Called(c.name, QStringLiteral("connected charity"), i);
        if (c.name.trimmed().isEmpty())
            return QStringLiteral("Type the name of connected charity %1.").arg(i + 1);
        if (CharCount(c.name.trimmed()) > kCharityNameWidth)
            return QStringLiteral("The name of %1 is too long: a charity's name may have up to %2 characters.")
                .arg(called)
                .arg(kCharityNameWidth);
        if (!reference.match(c.reference.trimmed()).hasMatch())
            return QStringLiteral("The reference of %1 must be its reference with HMRC: one or two capital letters "
                                  "and up to five digits, such as AB12345.")
                .arg(called);
    }
    return {};
}

void StoreTopUpSettings(Database &db, const TopUpSettings &settings)
{
    if (const QString problem = TopUpSettingsProblem(settings); !problem.isEmpty())
        throw QuillError(problem);
    Transaction t(db);
    SetParameter(db, TopUpParam::Connected, YesNoText(settings.connected));
    SetParameter(db, TopUpParam::ConnectedByBuildings, YesNoText(settings.connectedByBuildings));

    // Buildings: those no longer listed go (unless collections name them), the rest are written
    // back under their numbers, new ones numbered after the largest.
    QSet<qint32> kept;
    // Number 0 marks a building that has not been stored yet, so it is never counted as kept.
    for (const CommunityBuilding &b : settings.buildings)
        if (b.number != 0)
            kept.insert(b.number);
    // Buildings missing from the list are gathered first, so every DELETE runs after this read has
    // finished.
    QSqlQuery old = db.exec(QStringLiteral("SELECT [Building Number], [Name] FROM [Community Buildings]"));
    std::vector<std::pair<qint32, QString>> removed;
    while (old.next())
        if (!kept.contains(old.value(0).toInt()))
            removed.emplace_back(old.value(0).toInt(), old.value(1).toString());
    // The first removed building that collections still name throws, and the transaction is not
    // committed.
    for (const auto &[number, name] : removed) {
        if (const QString refusal = BuildingRemovalRefusal(db, {number, name, {}, {}}); !refusal.isEmpty())
            throw QuillError(refusal);
        db.exec(QStringLiteral("DELETE FROM [Community Buildings] WHERE [Building Number] = ?"), {number});
    }
    // A building keeps its number when a row with that number exists. A non-zero number with no
    // row is inserted under that same number.
    for (const CommunityBuilding &b : settings.buildings) {
        const QVariantList values{CutTo(b.name.trimmed(), kBuildingNameWidth),
                                  CutTo(b.address.trimmed(), kAddressWidth), b.postcode.trimmed()};
        const bool exists =
            b.number != 0 &&
            !db.scalar(QStringLiteral("SELECT 1 FROM [Community Buildings] WHERE [Building Number] = ?"), {b.number})
                 .isNull();
        if (exists) {
            db.exec(QStringLiteral("UPDATE [Community Buildings] SET [Name] = ?, [Address] = ?, [Postcode] = ? "
                                   "WHERE [Building Number] = ?"),
                    values + QVariantList{b.number});
        } else {
            // Each new building re-runs kLargestBuildingNumber, so it sees the building just
            // inserted. If the largest number in either table is 5, the new building is numbered
            // after 5, even if building 5 has been removed.
            const qint32 number = b.number != 0 ? b.number
                                                : NextNumberAfter(db.scalar(kLargestBuildingNumber),
                                                                  QStringLiteral("community building"));
            db.exec(QStringLiteral("INSERT INTO [Community Buildings] ([Building Number], [Name], [Address], "
                                   "[Postcode]) VALUES (?, ?, ?, ?)"),
                    QVariantList{number} + values);
        }
    }

    // The connected charities are only ever listed here: written afresh, keeping their numbers.
    db.exec(QStringLiteral("DELETE FROM [Connected Charities]"));
    qint32 next = 0;
    for (const ConnectedCharity &c : settings.charities)
        next = std::max(next, c.number);
    for (const ConnectedCharity &c : settings.charities) {
        const qint32 number = c.number != 0 ? c.number : NextNumberAfter(next, QStringLiteral("connected charity"));
        next = std::max(next, number);
        db.exec(QStringLiteral("INSERT INTO [Connected Charities] ([Charity Number], [Name], [Reference]) "
                               "VALUES (?, ?, ?)"),
                {number, CutTo(c.name.trimmed(), kCharityNameWidth), c.reference.trimmed()});
    }
    t.commit();
}

QString BuildingRemovalRefusal(Database &db, const CommunityBuilding &building)
{
    // Building 0 has never been stored, so no collection can name it.
    if (building.number == 0)
        return {};
    const int used =
        db.scalar(QStringLiteral("SELECT count(*) FROM [Collections] WHERE [Building Number] = ?"), {building.number})
            .toInt();
    if (used == 0)
        return {};
    return QStringLiteral("%1 cannot be removed: %2 taken there. Move those collections to another place first.")
        .arg(building.name, Plural(used, QStringLiteral("collection was"), QStringLiteral("collections were")));
}

QString BuildingName(const TopUpSettings &settings, qint32 building)
{
    // A number that is not in settings.buildings gets the fallback text "Building N".
    if (building == 0)
        return CollectionText::NoBuilding;
    for (const CommunityBuilding &b : settings.buildings)
        if (b.number == building)
            return b.name;
    return QStringLiteral("Building %1").arg(building);
}

} // namespace quill
