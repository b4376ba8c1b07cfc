// Money, dates, whole numbers and fixed-width columns: what a UK user types and sees.
#include "engine/core/Dates.h"
#include "engine/core/Format.h"
#include "engine/core/Money.h"
#include "tests/support/TestSession.h"
#include <QTest>
#include <limits>

using namespace quill;

// Data-driven tests: each _data slot fills named rows, and QTest runs the matching slot once per
// row; amounts are compared as Money units, dates as QDate and whole numbers as optional values.
class TestValues : public QObject {
    Q_OBJECT
private slots:
    void moneyParse_data();
    void moneyParse();
    void moneyFormat_data();
    void moneyFormat();
    void storedAmounts_data();
    void storedAmounts();
    void parseDate_data();
    void parseDate();
    void formatDate_data();
    void formatDate();
    void wholeNumbers_data();
    void wholeNumbers();
    void fixedWidth_data();
    void fixedWidth();
    void cutKeepsCharactersWhole();
};

void TestValues::moneyParse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<qlonglong>("units");
    // The rows fix the unit at a ten-thousandth of a pound: "12" gives 120000 and "0.0001" gives
    // 1, so a fifth decimal place cannot be held and is refused rather than rounded.
    QTest::newRow("plain") << "12" << true << 120000LL;
    QTest::newRow("pence") << "1,234.50" << true << 12345000LL;
    QTest::newRow("pound sign") << QString::fromUtf8("£12") << true << 120000LL;
    QTest::newRow("blanks") << " 12 " << true << 120000LL;
    QTest::newRow("four decimals") << "0.0001" << true << 1LL;
    QTest::newRow("leading point") << ".5" << true << 5000LL;
    QTest::newRow("negative") << "-3.25" << true << -32500LL;
    QTest::newRow("negative pounds") << QString::fromUtf8("-£3") << true << -30000LL;
    // "1,000,000.00" gives 10,000,000,000 units; grouping commas must fall every three digits from
    // the point, which "12,34" and "1,,2" break.
    QTest::newRow("millions") << "1,000,000.00" << true << 10000000000LL;
    QTest::newRow("exponent") << "1e3" << false << 0LL;
    QTest::newRow("double comma") << "1,,2" << false << 0LL;
    QTest::newRow("bad grouping") << "12,34" << false << 0LL;
    QTest::newRow("five decimals") << "1.23456" << false << 0LL;
    QTest::newRow("letters") << "12a" << false << 0LL;
    QTest::newRow("empty") << "" << false << 0LL;
    QTest::newRow("only sign") << "-" << false << 0LL;
    QTest::newRow("only point") << "." << false << 0LL;
    QTest::newRow("two points") << "1.2.3" << false << 0LL;
    // Sixteen nines of pounds would need about 10^20 units, beyond the 64-bit range of units().
    QTest::newRow("absurd magnitude") << "9999999999999999" << false << 0LL;
}

// parse returns an optional, so the units are read only for rows expected to be valid.
void TestValues::moneyParse()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(qlonglong, units);
    const auto m = Money::parse(text);
    QCOMPARE(m.has_value(), valid);
    if (valid)
        QCOMPARE(m->units(), units);
}

void TestValues::moneyFormat_data()
{
    QTest::addColumn<qlonglong>("units");
    QTest::addColumn<QString>("shown");
    // format rounds to two decimals, half away from zero: 125 units (£0.0125) drops to 0.01, 150
    // (£0.015) rises to 0.02, and -150 falls to -0.02.
    QTest::newRow("zero") << 0LL << "0.00";
    QTest::newRow("thousands") << 12345000LL << "1,234.50";
    QTest::newRow("million") << 12345678900LL << "1,234,567.89";
    QTest::newRow("half up") << 125LL << "0.01";   // 0.0125 -> 0.01
    QTest::newRow("half away") << 150LL << "0.02"; // 0.015 -> 0.02
    QTest::newRow("negative half") << -150LL << "-0.02";
    // -49 units is -£0.0049, which rounds to zero and is shown without a minus sign.
    QTest::newRow("tiny negative") << -49LL << "0.00";
    // Money::kMaxUnits shows as one trillion pounds once it is rounded to two decimals.
    QTest::newRow("largest typed") << qlonglong(Money::kMaxUnits) << "1,000,000,000,000.00";
    // Beyond what anyone can type, the display still has a defined answer.
    QTest::newRow("64-bit top") << std::numeric_limits<qlonglong>::max() << "922,337,203,685,477.58";
    // The 64-bit minimum has no positive counterpart, yet it prints the same digits as the top
    // with a minus: -922,337,203,685,477.5808 rounds to .58.
    QTest::newRow("64-bit bottom") << std::numeric_limits<qlonglong>::min() << "-922,337,203,685,477.58";
}

void TestValues::moneyFormat()
{
    QFETCH(qlonglong, units);
    QFETCH(QString, shown);
    QCOMPARE(Money::fromUnits(units).format(), shown);
}

void TestValues::storedAmounts_data()
{
    // What [Amount] holds, as an SQL literal, and the units read (or refused).
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<qlonglong>("units");
    // A NULL amount reads as zero units, not as an error.
    QTest::newRow("no value") << "NULL" << true << 0LL;
    QTest::newRow("ordinary") << "123450" << true << 123450LL;
    QTest::newRow("largest typed") << "9999999999999999" << true << 9999999999999999LL;
    QTest::newRow("smallest typed") << "-9999999999999999" << true << -9999999999999999LL;
    // The readable range stops at ±9999999999999999 units, so one more is refused even though it
    // still fits in 64 bits.
    QTest::newRow("just beyond") << "10000000000000000" << false << 0LL;
    QTest::newRow("64-bit top") << "9223372036854775807" << false << 0LL;
    QTest::newRow("64-bit bottom") << "-9223372036854775808" << false << 0LL;
    // A real is accepted only when it holds a whole number of units within range: 120000.0 reads
    // as 120000, while 1.5 and 1e30 are refused.
    QTest::newRow("whole real") << "120000.0" << true << 120000LL;
    QTest::newRow("fraction of a unit") << "1.5" << false << 0LL;
    QTest::newRow("huge real") << "1e30" << false << 0LL;
    QTest::newRow("text") << "'twelve'" << false << 0LL;
}

// The literal is pasted into the SQL unquoted, so NULL, integers, reals and text reach [Amount] as
// written; the table, row 17 and field passed to fromDb are what the error message must name.
void TestValues::storedAmounts()
{
    QFETCH(QString, stored);
    QFETCH(bool, readable);
    QFETCH(qlonglong, units);
    quill::test::TestSession t;
    t.s.Db.exec(QStringLiteral("INSERT INTO [Donations] ([Donation Number], [Amount]) VALUES (17, %1)").arg(stored));
    const QVariant v = t.s.Db.scalar("SELECT [Amount] FROM [Donations]");
    try {
        // Either branch fails when the row's readable flag disagrees: an accepted value prints its
        // formatted amount and a refusal prints its message.
        const Money m = Money::fromDb(v, "Donations", 17, "Amount");
        QVERIFY2(readable, qPrintable(m.format()));
        QCOMPARE(m.units(), units);
    } catch (const StoredValueError &e) {
        QVERIFY2(!readable, qPrintable(e.message()));
        QVERIFY2(e.message().startsWith("The amount in [Amount] of [Donations] row 17 cannot be read: it holds "),
                 qPrintable(e.message()));
        QVERIFY(e.message().endsWith("Nothing was changed. Correct that amount, or restore a good backup."));
    }
}

void TestValues::parseDate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("date");
    // Dates are read day first, so "1/2/2003" is 1 February.
    QTest::newRow("day first") << "1/2/2003" << QDate(2003, 2, 1);
    QTest::newRow("two-digit 00s") << "5/4/05" << QDate(2005, 4, 5);
    // Two-digit years split at 30: 00 to 29 fall in the 2000s and 30 upward in the 1900s, so
    // "1/1/29" is 2029 and "1/1/30" is 1930.
    QTest::newRow("two-digit 29") << "1/1/29" << QDate(2029, 1, 1);
    QTest::newRow("two-digit 30") << "1/1/30" << QDate(1930, 1, 1);
    QTest::newRow("dashes") << "31-12-2004" << QDate(2004, 12, 31);
    QTest::newRow("dots") << "31.12.2004" << QDate(2004, 12, 31);
    QTest::newRow("month name") << "6 April 2000" << QDate(2000, 4, 6);
    QTest::newRow("short month") << "31-Jan-2005" << QDate(2005, 1, 31);
    QTest::newRow("short month spaces") << "31 jan 2005" << QDate(2005, 1, 31);
    QTest::newRow("leap day") << "29/02/2004" << QDate(2004, 2, 29);
    // A day that does not exist is refused, not rolled over into the next month.
    QTest::newRow("no such day") << "31/02/2004" << QDate();
    QTest::newRow("not leap") << "29/02/2005" << QDate();
    // Because the day comes first, "1/13/2004" asks for month 13 and is refused rather than read
    // month first.
    QTest::newRow("month 13") << "1/13/2004" << QDate();
    QTest::newRow("words") << "yesterday" << QDate();
    QTest::newRow("empty") << "" << QDate();
    // The separators within one date must match.
    QTest::newRow("mixed separators") << "1/2-2003" << QDate();
    QTest::newRow("number") << "2004" << QDate();
    // A year must have two or four digits; the three-figure "0512" is refused.
    QTest::newRow("three-figure year") << "30-Jan-0512" << QDate();
}

void TestValues::parseDate()
{
    QFETCH(QString, text);
    QFETCH(QDate, date);
    const auto d = ParseDate(text);
    QCOMPARE(d.has_value(), date.isValid());
    if (d)
        QCOMPARE(*d, date);
}

void TestValues::formatDate_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("shown");
    // In these patterns mm is the month, mmm its short name, mmmm its full name and dddd the
    // weekday; 31 January 2005 is a Monday.
    QTest::newRow("short") << "dd/mm/yyyy"
                           << "31/01/2005";
    QTest::newRow("long") << "dd-mmm-yyyy"
                          << "31-Jan-2005";
    QTest::newRow("other stored pattern") << "d mmmm yy"
                                          << "31 January 05";
    QTest::newRow("day name") << "dddd d"
                              << "Monday 31";
    // The same date comes out month first when the pattern puts mm before dd.
    QTest::newRow("statement order") << "mm/dd/yyyy"
                                     << "01/31/2005";
}

void TestValues::formatDate()
{
    QFETCH(QString, pattern);
    QFETCH(QString, shown);
    QCOMPARE(FormatDate(QDate(2005, 1, 31), pattern), shown);
}

// Each text is parsed at both widths, with rows on either side of each limit so an off-by-one
// shows.
void TestValues::wholeNumbers_data()
{
    // The value read, or nothing when the text is refused at that width.
    using N = std::optional<qint64>;
    QTest::addColumn<QString>("text");
    QTest::addColumn<N>("int32");
    QTest::addColumn<N>("int16");
    QTest::newRow("small") << "12" << N(12) << N(12);
    QTest::newRow("blanks") << " 7 " << N(7) << N(7);
    QTest::newRow("negative") << "-5" << N(-5) << N(-5);
    QTest::newRow("16-bit top") << "32767" << N(32767) << N(32767);
    QTest::newRow("16-bit top + 1") << "32768" << N(32768) << N();
    QTest::newRow("16-bit bottom") << "-32768" << N(-32768) << N(-32768);
    QTest::newRow("16-bit bottom - 1") << "-32769" << N(-32769) << N();
    QTest::newRow("beyond 16 bits") << "40000" << N(40000) << N();
    QTest::newRow("32-bit top") << "2147483647" << N(2147483647) << N();
    QTest::newRow("32-bit top + 1") << "2147483648" << N() << N();
    QTest::newRow("32-bit bottom") << "-2147483648" << N(-2147483648LL) << N();
    QTest::newRow("32-bit bottom - 1") << "-2147483649" << N() << N();
    QTest::newRow("beyond 32 bits") << "3000000000" << N() << N();
    // 4294967308 is 2^32 + 12, so a parser that kept only the low 32 bits would give 12; the row
    // demands a refusal instead.
    QTest::newRow("wraps to a small number in 32 bits") << "4294967308" << N() << N();
    QTest::newRow("huge") << "99999999999999999999999" << N() << N();
    QTest::newRow("decimal") << "1.5" << N() << N();
    QTest::newRow("letters") << "12x" << N() << N();
    QTest::newRow("empty") << "" << N() << N();
}

void TestValues::wholeNumbers()
{
    using N = std::optional<qint64>;
    QFETCH(QString, text);
    QFETCH(N, int32);
    QFETCH(N, int16);
    // Both parsers run on every row, so the same text is checked against both limits.
    const std::optional<qint32> read32 = ParseInt32(text);
    const std::optional<qint16> read16 = ParseInt16(text);
    QCOMPARE(read32 ? N(*read32) : N(), int32);
    QCOMPARE(read16 ? N(*read16) : N(), int16);
}

void TestValues::fixedWidth_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("shown");
    // Each @ is one character slot; a leading ! aligns left and is not a slot, so "!@@@@@@@@"
    // gives eight characters: "Smith" plus three blanks.
    QTest::newRow("left padded") << "Smith"
                                 << "!@@@@@@@@"
                                 << "Smith   ";
    QTest::newRow("left cut") << "Featherstonehaugh"
                              << "!@@@@@"
                              << "Feath";
    // Without the !, text is right-aligned: eight slots put three blanks before "12.50".
    QTest::newRow("right aligned") << "12.50"
                                   << "@@@@@@@@"
                                   << "   12.50";
    // An over-long right-aligned text still keeps its first characters, "abcd", not its last.
    QTest::newRow("right cut") << "abcdefghij"
                               << "@@@@"
                               << "abcd";
    // A pattern of 0s pads with leading zeros to five places, but a longer number is shown whole,
    // so no digit is lost.
    QTest::newRow("zeros") << "12"
                           << "00000"
                           << "00012";
    QTest::newRow("six digits not cut") << "123456"
                                        << "00000"
                                        << "123456";
    // Widths count characters: the three of "Zoë" plus one blank fill four slots.
    QTest::newRow("accents count as one") << QString::fromUtf8("Zoë") << "!@@@@" << QString::fromUtf8("Zoë ");
    // A character outside the Basic Multilingual Plane is two UTF-16 units but one character.
    QTest::newRow("emoji padded as one") << QString::fromUtf8("a😀b") << "!@@@@@" << QString::fromUtf8("a😀b  ");
    // Five emoji cut to three slots keep three whole emoji, not three UTF-16 units.
    QTest::newRow("emoji cut as one") << QString::fromUtf8("😀😀😀😀😀") << "!@@@" << QString::fromUtf8("😀😀😀");
    QTest::newRow("emoji right aligned") << QString::fromUtf8("😀1") << "@@@@" << QString::fromUtf8("  😀1");
}

void TestValues::fixedWidth()
{
    QFETCH(QString, text);
    QFETCH(QString, pattern);
    QFETCH(QString, shown);
    QCOMPARE(FormatFixed(text, pattern), shown);
}

// CharCount and CutTo count code points, not UTF-16 units, so a surrogate pair is never split.
void TestValues::cutKeepsCharactersWhole()
{
    const QString emoji = QString::fromUcs4(U"\U0001F600");
    const QString withEmoji = QStringLiteral("ab") + emoji + QStringLiteral("c");
    // "ab", the emoji and "c" are five UTF-16 units but four characters.
    QCOMPARE(CharCount(withEmoji), 4);
    QCOMPARE(CutTo(withEmoji, 2), QStringLiteral("ab"));
    // A cut to 3 keeps the whole pair; cutting at three units would leave half the emoji.
    QCOMPARE(CutTo(withEmoji, 3), QStringLiteral("ab") + emoji);
    QCOMPARE(CutTo(withEmoji, 4), withEmoji);
    // Twenty emoji cut to 16 give sixteen whole ones, 32 units in all.
    QCOMPARE(CutTo(emoji.repeated(20), 16), emoji.repeated(16));
    // A lone half of a pair (a broken text) still counts as one and is never lost or split.
    const QString lone = QStringLiteral("a") + QChar(0xD83D) + QStringLiteral("b");
    QCOMPARE(CutTo(lone, 2), lone.left(2));
    // The accented letter counts as one character, so a cut to three keeps "Siâ" whole.
    QCOMPARE(CutTo(QString::fromUtf8("Siân"), 3), QString::fromUtf8("Siâ"));
}

QTEST_GUILESS_MAIN(TestValues)
#include "tst_values.moc"
