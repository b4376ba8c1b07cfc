// The settings rows and the options loaded from them at start-up.
#include "tests/support/TestSession.h"
#include "engine/core/Settings.h"
#include <QTest>

using namespace quill;
using quill::test::TestSession;

class TestSettings : public QObject {
    Q_OBJECT
private slots:
    void namesMatchWithoutCase();
    void valuesAreBoundNotSpliced();
    void longValueIsCutToItsColumn();
    void loadOptions_data();
    void loadOptions();
};

void TestSettings::namesMatchWithoutCase()
{
    TestSession t;
    // A name that was never set reads as an empty QString rather than failing.
    QCOMPARE(GetParameter(t.s.Db, "Charity Name"), QString());
    SetParameter(t.s.Db, "Charity Name", "St Mary's Trust");
    QCOMPARE(GetParameter(t.s.Db, "Charity name"), QString("St Mary's Trust"));
    // Replaces the one row, and its Name is rewritten as passed.
    SetParameter(t.s.Db, "CHARITY NAME", "Other");
    QCOMPARE(t.s.Db.scalar("SELECT count(*) FROM [Parameters]").toInt(), 1);
    QCOMPARE(t.s.Db.scalar("SELECT [Name] || '=' || [Value] FROM [Parameters]").toString(),
             QString("CHARITY NAME=Other"));
    // A row without a value reads as the empty text.
    t.s.Db.exec("INSERT INTO [Parameters] ([Name], [Value]) VALUES ('Tax Reference', NULL)");
    QCOMPARE(GetParameter(t.s.Db, "Tax Reference"), QString());
}

void TestSettings::valuesAreBoundNotSpliced()
{
    TestSession t;
    // Pasted into a WHERE clause, this string would match every row; the checks below show it is
    // treated as a plain name.
    const QString tricky = "x' OR '1'='1";
    SetParameter(t.s.Db, "Tax Reference", "AB123");
    // Empty comes back here, not "AB123", so the name did not turn into a condition matching the
    // other row.
    QCOMPARE(GetParameter(t.s.Db, tricky), QString());
    SetParameter(t.s.Db, tricky, "quoted 'value'");
    QCOMPARE(GetParameter(t.s.Db, tricky), QString("quoted 'value'"));
    // Storing under the tricky name left the other row untouched.
    QCOMPARE(GetParameter(t.s.Db, "Tax Reference"), QString("AB123"));
}

void TestSettings::longValueIsCutToItsColumn()
{
    TestSession t;
    // [Value] holds 255 characters; an emoji is one of them, not two.
    const QString emoji = QString::fromUcs4(U"\U0001F600");
    // The value is 260 characters: 250 emoji and ten letters.
    const QString value = emoji.repeated(250) + QStringLiteral("abcdefghij");
    SetParameter(t.s.Db, "Charity Name", value);
    // The value is cut at 255 code points, keeping 250 emoji and five letters. Counting UTF-16
    // units would keep fewer than half the emoji.
    QCOMPARE(GetParameter(t.s.Db, "Charity Name"), emoji.repeated(250) + QStringLiteral("abcde"));
    SetParameter(t.s.Db, "Charity Name", QString(300, u'x'));
    // Plain ASCII is cut the same way, to 255 characters.
    QCOMPARE(GetParameter(t.s.Db, "Charity Name"), QString(255, u'x'));
}

void TestSettings::loadOptions_data()
{
    QTest::addColumn<QString>("dateFormat");
    QTest::addColumn<QString>("fund");
    QTest::addColumn<QString>("capitalisation");
    QTest::addColumn<QString>("expectFormat");
    QTest::addColumn<QString>("expectFund");
    QTest::addColumn<int>("expectCap");
    // Null strings mean nothing is stored, so LoadOptions falls back to dd/mm/yyyy, General and
    // capitalisation on.
    QTest::newRow("nothing stored") << QString() << QString() << QString() << "dd/mm/yyyy"
                                    << "General" << 1;
    QTest::newRow("long dates, off") << "dd-mmm-yyyy"
                                     << "Roof Appeal"
                                     << "0"
                                     << "dd-mmm-yyyy"
                                     << "Roof Appeal" << 0;
    QTest::newRow("odd format kept") << "d mmmm yyyy"
                                     << "General"
                                     << "1"
                                     << "d mmmm yyyy"
                                     << "General" << 1;
    // An empty string is not null, so this row does store an empty date format and fund, yet both
    // still load as the defaults. "yes" does not read as a number and also gives the default of
    // on.
    QTest::newRow("unreadable capitalisation") << ""
                                               << ""
                                               << "yes"
                                               << "dd/mm/yyyy"
                                               << "General" << 1;
    // Any non-zero value, here -1, loads as 1.
    QTest::newRow("any non-zero is on") << ""
                                        << ""
                                        << "-1"
                                        << "dd/mm/yyyy"
                                        << "General" << 1;
}

void TestSettings::loadOptions()
{
    QFETCH(QString, dateFormat);
    QFETCH(QString, fund);
    QFETCH(QString, capitalisation);
    TestSession t;
    // isNull, not isEmpty, decides whether a row is written, so the "" rows do store empty values.
    if (!dateFormat.isNull())
        SetParameter(t.s.Db, "Default Date Format", dateFormat);
    if (!fund.isNull())
        SetParameter(t.s.Db, "Default Fund Name", fund);
    if (!capitalisation.isNull())
        SetParameter(t.s.Db, "Capitalisation", capitalisation);
    // Both fields are first set to other values, so the checks show that LoadOptions wrote them
    // rather than that they kept their starting values.
    t.s.DefaultDateFormat.clear();
    t.s.Capitalisation = 7;
    LoadOptions(t.s);
    QTEST(t.s.DefaultDateFormat, "expectFormat");
    QTEST(t.s.DefaultFundName, "expectFund");
    QTEST(int(t.s.Capitalisation), "expectCap");
}

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
