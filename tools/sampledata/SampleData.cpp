/*
 * Fills a database made from the template with a sample charity register: its parameters, tax
 * rates and funds, then donors, donations, quarterly plate collections and standing orders, all
 * inside one transaction that is committed only at the end. Every random choice comes from a
 * single Random seeded by the seed option, taken in a fixed order, so the same seed and the same
 * day give the same rows. Adding, removing or reordering any draw shifts every value drawn after
 * it. Column widths are kept by cutting text with CutTo to each column's size.
 */
#include "tools/sampledata/SampleData.h"
#include "engine/core/Database.h"
#include "engine/core/Dates.h"
#include "engine/core/Format.h"
#include "engine/core/Money.h"
#include "engine/core/Settings.h"
#include "engine/core/TaxRules.h"
#include <QMap>
#include <array>
#include <stdexcept>
#include <vector>

namespace quill {

namespace {

// splitmix64: the same register from the same seed on every machine and library.
class Random {
public:
    // The seed is scrambled once so that small neighbouring seeds such as 1 and 2 still start far
    // apart.
    explicit Random(quint64 seed) : m_state(seed * 0x9E3779B97F4A7C15ULL + 0x632BE59BD9B4E019ULL) {}
    // Each call steps the state by a fixed amount and mixes it into one 64-bit output.
    quint64 next()
    {
        quint64 z = (m_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // Gives 0 to n-1 by taking the remainder, and 0 for any n of zero or below.
    int below(int n) { return n <= 0 ? 0 : int(next() % quint64(n)); }
    // Both ends are included: between(1, 29) gives any of 1 to 29.
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }
    // Takes the top 53 bits as a fraction, giving a value from 0 up to but never reaching 1.
    double unit() { return double(next() >> 11) / double(1ULL << 53); }
    bool chance(double p) { return unit() < p; }
    template <typename T, size_t N>
    const T &pick(const std::array<T, N> &a)
    {
        return a[below(int(N))];
    }

private:
    quint64 m_state;
};

using S = const char *;
const std::array<S, 60> kSurnames = {"Smith",       "Jones",    "Williams",   "Taylor",    "Brown",     "Davies",
                                     "Evans",       "Wilson",   "Thomas",     "Johnson",   "Roberts",   "Robinson",
                                     "Thompson",    "Wright",   "Walker",     "White",     "Edwards",   "Hughes",
                                     "Green",       "Hall",     "Lewis",      "Harris",    "Clarke",    "Patel",
                                     "Jackson",     "Wood",     "Turner",     "Martin",    "Cooper",    "Hill",
                                     "Ward",        "Morris",   "Moore",      "Clark",     "Lee",       "King",
                                     "Baker",       "Harrison", "Morgan",     "Allen",     "O'Brien",   "O'Neill",
                                     "Smith-Jones", "Ap Rhys",  "MacDonald",  "McKenzie",  "Ó Briain",  "Ní Bhriain",
                                     "Pryce-Owen",  "D'Arcy",   "Fitzgerald", "Llewellyn", "Ahmed",     "Khan",
                                     "Begum",       "Nowak",    "Kowalski",   "Singh",     "Chowdhury", "Bright"};
const std::array<S, 40> kMaleNames = {"John",     "David",   "Michael",  "Peter",  "Robert", "James",       "William",
                                      "Richard",  "Stephen", "Paul",     "Andrew", "Mark",   "Christopher", "Ian",
                                      "Alan",     "Brian",   "Geoffrey", "Colin",  "Graham", "Keith",       "Dafydd",
                                      "Rhodri",   "Siôn",    "Seán",     "Éamon",  "Hamish", "Alasdair",    "Tomasz",
                                      "Mohammed", "Rajesh",  "Thomas",   "George", "Harry",  "Oliver",      "Jack",
                                      "Noah",     "Arthur",  "Leo",      "Edward", "Henry"};
const std::array<S, 40> kFemaleNames = {"Mary",     "Margaret",  "Susan",   "Elizabeth", "Patricia",  "Anne",
                                        "Jean",     "Sarah",     "Helen",   "Janet",     "Catherine", "Ruth",
                                        "Joan",     "Christine", "Gillian", "Linda",     "Barbara",   "Alison",
                                        "Rosemary", "Hilary",    "Siân",    "Zoë",       "Chloë",     "Niamh",
                                        "Aoife",    "Mairéad",   "Bethan",  "Gwenllian", "Agnieszka", "Priya",
                                        "Olivia",   "Amelia",    "Isla",    "Ava",       "Emily",     "Grace",
                                        "Sophie",   "Charlotte", "Lucy",    "Hannah"};
const std::array<S, 30> kStreets = {"High Street",      "Church Lane",    "Station Road",  "Mill Lane",
                                    "The Green",        "Victoria Road",  "Manor Road",    "Park Avenue",
                                    "Queen's Road",     "King Street",    "School Lane",   "London Road",
                                    "Chapel Street",    "North Street",   "Orchard Close", "Meadow Way",
                                    "St John's Close",  "Bridge Street",  "Castle Hill",   "Abbey Road",
                                    "Fore Street",      "West End",       "Willow Drive",  "Beech Grove",
                                    "Heol y Felin",     "Ffordd Glyndŵr", "Rectory Lane",  "Market Place",
                                    "Vicarage Gardens", "Priory Walk"};
const std::array<S, 12> kHouseNames = {"Rose Cottage", "The Old Rectory", "Flat 2",       "Flat 14",
                                       "The Stables",  "Ivy House",       "Orchard View", "Ty Gwyn",
                                       "The Old Mill", "Apartment 3",     "Glebe Farm",   "Holly Lodge"};
const std::array<S, 12> kVillages = {"Upper Slaughter", "Nether Stowey", "Chew Magna",          "Long Ashton",
                                     "Castle Combe",    "Llanfair",      "Much Wenlock",        "Kirkby Lonsdale",
                                     "St Mary's Bay",   "Great Snoring", "Westbury-sub-Mendip", "Stoke St Gregory"};
// Town indices also index kOutward, so both lists must keep the same length and order.
const std::array<S, 24> kTowns = {"Bristol",   "Bath",       "Wells",      "Frome",      "Taunton",     "Exeter",
                                  "Salisbury", "Chippenham", "Cardiff",    "Swansea",    "Aberystwyth", "Shrewsbury",
                                  "Hereford",  "Worcester",  "Gloucester", "Cheltenham", "York",        "Harrogate",
                                  "Durham",    "Carlisle",   "Norwich",    "Ipswich",    "Canterbury",  "Brighton"};
const std::array<S, 10> kCounties = {"Somerset",        "Wiltshire", "Devon", "Glamorgan",   "Shropshire",
                                     "North Yorkshire", "Norfolk",   "Kent",  "East Sussex", "Gloucestershire"};
// The postcode area of each town above, in the same order.
const std::array<S, 24> kOutward = {"BS", "BA", "BA", "BA", "TA", "EX", "SP", "SN", "CF", "SA", "SY", "SY",
                                    "HR", "WR", "GL", "GL", "YO", "HG", "DH", "CA", "NR", "IP", "CT", "BN"};
const std::array<S, 6> kFunds = {"Roof Appeal",  "Organ Fund",           "Mission", "Youth Work",
                                 "Flower Guild", "Bell Restoration Fund"}; // the last is longer than a donation's 16
// Repeats weight the draw: 1000, 2000 and 5000 each appear twice, so each comes up 2 times in 14.
const std::array<int, 14> kAmountsPence = {500,  1000,  1000, 2000, 2000, 2500,  5000,
                                           5000, 10000, 1250, 1500, 3000, 25000, 300};

// Reads the literals above as UTF-8, so names with accents reach the database whole.
QString u(S s)
{
    return QString::fromUtf8(s);
}

// Per-donor facts the donation step needs, held at the donor's number. A donor is continuing,
// one-off or neither, never both; joined is the earliest day a donation may be dated.
struct DonorInfo {
    bool oneOff = false;
    bool continuing = false;
    QDate from, to, joined;
};

// An area code from the town, a district of 1 to 29, a space, a digit of 1 to 9 and two letters
// from the set below, such as BS17 4HT for town index 0.
QString postcode(Random &r, int town)
{
    const QString letters = QStringLiteral("ABDEFGHJLNPQRSTUWXYZ");
    return u(kOutward[size_t(town)]) + QString::number(r.between(1, 29)) + u' ' + QString::number(r.between(1, 9)) +
           letters[r.below(int(letters.size()))] + letters[r.below(int(letters.size()))];
}

// Both ends may come out; a range that is empty or backwards gives from.
QDate randomDate(Random &r, QDate from, QDate to)
{
    if (to <= from)
        return from;
    return from.addDays(r.below(int(from.daysTo(to)) + 1));
}

} // namespace

void GenerateSampleData(Database &db, const SampleOptions &o)
{
    // Donor numbers here start at 1, so an existing donor would clash with them.
    if (db.scalar(QStringLiteral("SELECT count(*) FROM [Donors]")).toInt() > 0)
        throw std::runtime_error("the sample data generator needs a database without donors");

    Random r(o.seed);
    const QDate today = o.today.isValid() ? o.today : QDate::currentDate();
    // Donations dated before this day get no tax in rateFor below.
    const QDate start = SchemeStart();

    // Every insert below runs inside this transaction, committed only at the very end.
    Transaction t(db);

    SetParameter(db, QStringLiteral("Charity Name"), o.charityName);
    SetParameter(db, QStringLiteral("Tax Reference"), o.taxReference);
    SetParameter(db, QStringLiteral("Tax Status"), QStringLiteral("Trust"));

    // Basic rates: 22% to the year ended 5 April 2008, 20% after.
    QMap<int, int> rates;
    // Writes a rate for each year up to the year after the current tax year ends, replacing any
    // row the template already has for that year.
    for (int y = 2001; y <= TaxYearEnd(today).year() + 1; ++y) {
        rates[y] = y <= 2008 ? 22 : 20;
        db.exec(QStringLiteral("INSERT OR REPLACE INTO [Tax Rates] ([Year Ended], [Tax Rate]) VALUES (?, ?)"),
                {y, rates[y]});
    }
    // Zero before the scheme start, and zero for any tax year that has no rate.
    auto rateFor = [&](QDate d) { return d < start ? 0 : rates.value(TaxYearEnd(d).year(), 0); };

    // General stays first: funds[0] takes most donations and every plate collection. INSERT OR
    // IGNORE keeps a fund that is already there.
    QStringList funds{QStringLiteral("General")};
    for (S f : kFunds) {
        funds << u(f);
        db.exec(QStringLiteral("INSERT OR IGNORE INTO [Funds] ([Fund Name]) VALUES (?)"), {u(f)});
    }

    // Donors.
    std::vector<DonorInfo> donors(size_t(o.donors) + 1);
    QSqlQuery insDonor = db.prepare(QStringLiteral(
        "INSERT INTO [Donors] ([Donor Number], [Title], [Surname], [First Names], [Salutation], [Address Line 1], "
        "[Address Line 2], [Address Line 3], [Town or County], [PostCode], [One Off?], [Declaration?], "
        "[Declaration date], [Declaration From], [Declaration To]) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"));
    const qint64 span = start.daysTo(today);
    for (int n = 1; n <= o.donors; ++n) {
        DonorInfo &d = donors[size_t(n)];
        const bool female = r.chance(0.55);
        QString title;
        // Out of 20: 0-1 Dr, 2 Rev, 3 no title, the rest Mr for men, or for women Mrs at 60% and
        // the remainder split evenly between Ms and Miss.
        const int t10 = r.below(20);
        if (t10 < 2)
            title = QStringLiteral("Dr");
        else if (t10 == 2)
            title = QStringLiteral("Rev");
        else if (t10 == 3)
            title = QString(); // no title given
        else
            title = female ? (r.chance(0.6)   ? QStringLiteral("Mrs")
                              : r.chance(0.5) ? QStringLiteral("Ms")
                                              : QStringLiteral("Miss"))
                           : QStringLiteral("Mr");
        QString first = u(female ? r.pick(kFemaleNames) : r.pick(kMaleNames));
        if (r.chance(0.35))
            first += u' ' + u(female ? r.pick(kFemaleNames) : r.pick(kMaleNames));
        const QString surname = u(r.pick(kSurnames));
        // Without a title the donor is greeted by their first first name, so Mary Anne gives Mary;
        // otherwise by title and surname, as in Mrs Smith.
        const QString salutation = title.isEmpty() ? first.section(u' ', 0, 0) : title + u' ' + surname;

        QString l1, l2, l3;
        if (r.chance(0.3)) {
            l1 = u(r.pick(kHouseNames));
            l2 = QString::number(r.between(1, 180)) + u' ' + u(r.pick(kStreets));
        } else {
            l1 = QString::number(r.between(1, 240)) + u' ' + u(r.pick(kStreets));
        }
        if (r.chance(0.25))
            (l2.isEmpty() ? l2 : l3) = u(r.pick(kVillages));
        // The town's index is kept even when a county replaces the town name, so the postcode
        // still matches the town.
        const int townIndex = r.below(int(kTowns.size()));
        QString town = u(kTowns[size_t(townIndex)]);
        if (r.chance(0.2))
            town = u(r.pick(kCounties));

        // The product of two uniform values leans towards 0, so most donors join near the start:
        // draws of 0.5 and 0.5 put the join a quarter of the way along.
        d.joined = start.addDays(qint64(span * r.unit() * r.unit())); // more long-standing donors
        // 0-59 continuing declaration (60%), 60-69 one-off (10%), 70-99 no declaration (30%).
        const int kind = r.below(100);
        QDate declDate;
        if (kind < 60) {
            d.continuing = true;
            // A backdated declaration reaches up to four years before the join day but never
            // before the scheme start.
            d.from = r.chance(0.3) ? std::max(start, d.joined.addYears(-4)) : d.joined; // some backdated
            declDate = d.joined;
            // 12% of declarations end on a day between their start and today; the rest stay open.
            d.to = r.chance(0.12) ? randomDate(r, d.from, today) : OpenEndedDate();
        } else if (kind < 70) {
            d.oneOff = true;
        }
        db.run(insDonor, {n, title, surname, first, salutation, CutTo(l1, 32), CutTo(l2, 32), CutTo(l3, 32),
                          CutTo(town, 32), postcode(r, townIndex), YesNo(d.oneOff), YesNo(d.continuing),
                          DateToDb(declDate), DateToDb(d.from), DateToDb(d.continuing ? d.to : OpenEndedDate())});
    }

    // Claims were made once a year, a few months after each tax year ended, up to the
    // last whole year before today.
    QMap<int, QDate> claimDay; // tax year ended -> day it was reconciled
    // Each tax year whose 30 September has passed gets a claim day in May to September; days 1 to
    // 28 exist in every month. Years after that stay unclaimed.
    for (int y = 2001; QDate(y, 9, 30) < today; ++y)
        claimDay[y] = QDate(y, r.between(5, 9), r.between(1, 28));
    // Gives an invalid date for a year with no claim day, which marks the donation unclaimed.
    auto claimedOn = [&](QDate d) { return claimDay.value(TaxYearEnd(d).year()); };

    // Donations: a few donors give often, most now and then; dates in order of entry.
    QSqlQuery insDonation = db.prepare(QStringLiteral(
        "INSERT INTO [Donations] ([Donation Number], [Donor Number], [Date], [Tax Year], [Reference], [Fund], "
        "[Amount], [Tax Recoverable], [Claimed?], [Date Claimed], [Acknowledged?]) VALUES (?,?,?,?,?,?,?,?,?,?,?)"));
    std::vector<QDate> dates(size_t(std::max(0, o.donations)));
    std::vector<int> who(dates.size());
    // Skipped entirely when there are no donors.
    for (size_t i = 0; i < dates.size() && o.donors > 0; ++i) {
        // Again the product of two uniform values, so low donor numbers give most often: with 500
        // donors, draws of 0.1 and 0.2 give donor 11.
        const int n = 1 + int(o.donors * r.unit() * r.unit());
        who[i] = std::min(n, o.donors);
        dates[i] = randomDate(r, donors[size_t(who[i])].joined, today);
    }
    std::vector<size_t> order(dates.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Sorted by date so donation numbers rise with date; the stable sort keeps same-day donations
    // in draw order, so numbering repeats exactly for a seed.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return dates[a] < dates[b]; });

    int number = 0;
    for (size_t i : order) {
        const DonorInfo &d = donors[size_t(who[i])];
        const QDate date = dates[i];
        Money amount = Money::fromPence(r.pick(kAmountsPence));
        // One donation in twenty has any amount from 100 to 100000 pence instead of a listed one.
        if (r.chance(0.05))
            amount = Money::fromPence(r.between(100, 100000));
        const bool covered = DeclarationCovers(d.oneOff, d.continuing, d.from, d.to, date);
        const Money tax = covered ? TaxRecoverable(amount, rateFor(date)) : Money();
        // Only covered donations are marked claimed, and only for years that have a claim day.
        const QDate claimed = covered ? claimedOn(date) : QDate();
        QString ref;
        // Five cases: cheque, standing order, cash, envelope, or no reference (the default). A
        // cheque reference is 10 characters and an envelope one at most 11, within the cut to 12.
        switch (r.below(5)) {
        case 0: ref = QStringLiteral("CHQ ") + QString::number(100000 + r.below(900000)); break;
        case 1: ref = QStringLiteral("SO"); break;
        case 2: ref = QStringLiteral("Cash"); break;
        case 3: ref = QStringLiteral("Envelope ") + QString::number(r.between(1, 52)); break;
        default: break;
        }
        // 70% go to General; the rest are spread evenly over the named funds, indices 1 to 6.
        const QString fund = r.chance(0.7) ? funds[0] : funds[1 + r.below(int(funds.size()) - 1)];
        // A donation is marked acknowledged once it is more than 60 days old.
        db.run(insDonation,
               {++number, who[i], DateToDb(date), TaxYearOf(date), CutTo(ref, 12), CutTo(fund, 16), amount.toDb(),
                tax.toDb(), YesNo(claimed.isValid()), DateToDb(claimed), YesNo(date.daysTo(today) > 60)});
    }

    // Aggregated small donations: the collection plate, a few times a year. The details fit
    // their 35 characters, as the claim schedule takes them.
    QSqlQuery insSmall = db.prepare(QStringLiteral(
        "INSERT INTO [Small Donations] ([Donation Number], [Details], [Fund], [Date from], [Date to], [Amount], "
        "[Claimed?], [Date Claimed], [Tax Recoverable], [Tax Year]) VALUES (?,?,?,?,?,?,?,?,?,?)"));
    int small = 0;
    // One row per quarter, each ending the day before the next begins and cut short at today.
    for (QDate q(2000, 7, 1); q < today; q = q.addMonths(3)) {
        const QDate to = std::min(q.addMonths(3).addDays(-1), today);
        const Money amount = Money::fromPence(r.between(8000, 90000));
        // Claimed by the tax year of the quarter's last day, not its first.
        const QDate claimed = claimedOn(to);
        db.run(insSmall, {++small, QStringLiteral("Plate collection to ") + FormatDate(to, kShortDateFormat), funds[0],
                          DateToDb(q), DateToDb(to), amount.toDb(), YesNo(claimed.isValid()), DateToDb(claimed),
                          TaxRecoverable(amount, rateFor(to)).toDb(), TaxYearOf(to)});
    }

    // Standing orders for about one donor in twenty.
    QSqlQuery insPlan = db.prepare(QStringLiteral(
        "INSERT INTO [Regular Donations] ([Donor Number], [Next Payment], [Number of Payments], [Interval], "
        "[Reference], [Fund], [Amount], [Last Payment]) VALUES (?,?,?,?,?,?,?,?)"));
    // Monthly is listed twice, so half the plans are monthly and a quarter each quarterly or
    // yearly.
    const std::array<S, 4> intervals = {"m", "m", "q", "yyyy"};
    // Donors 1, 21, 41 and so on, which gives one donor in twenty.
    for (int n = 1; n <= o.donors; n += 20) {
        const QString interval = u(r.pick(intervals));
        const QDate next = today.addDays(r.between(-20, 40));
        // In 60% of plans the payment count is 0 and no last payment date is set.
        const int count = r.chance(0.6) ? 0 : r.between(6, 36);
        QDate last;
        if (count > 0) {
            // The last payment is count-1 intervals after the next one: 12 monthly payments end 11
            // months after next.
            const int steps = count - 1;
            last = interval == QLatin1String("m")   ? next.addMonths(steps)
                   : interval == QLatin1String("q") ? next.addMonths(3 * steps)
                                                    : next.addYears(steps);
        }
        db.run(insPlan, {n, DateToDb(next), count, interval, QStringLiteral("SO"), funds[r.below(int(funds.size()))],
                         Money::fromPence(r.pick(kAmountsPence)).toDb(), DateToDb(last)});
    }

    // Until this commit none of the rows above is committed.
    t.commit();
}

} // namespace quill
