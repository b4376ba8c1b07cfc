// The charity details and options windows: their controls and what their buttons do with
// the boxes. The checks and the stored values are the engine's (engine/core/tst_charityandoptions).
#include "tests/support/ScriptedPrompter.h"
#include "tests/support/ScriptedSeams.h"
#include "tests/support/TestSession.h"
#include "tests/support/WindowTest.h"
#include "engine/claims/ScheduleChecks.h"
#include "engine/core/CharityDetails.h"
#include "engine/core/Settings.h"
#include "app/core/frmInitialise.h"
#include "app/core/frmOptions.h"
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace quill;
using namespace quill::test;
using Answer = Prompter::Answer;
using Outcome = frmInitialise::Outcome;

class TestCharityDetailsWindow : public QObject {
    Q_OBJECT
private slots:
    void detailsWindowControls();
    void detailsShowWhatIsStored();
    void detailsOk_data();
    void detailsOk();
    void detailsOkOnEnter();
    void detailsCancel_data();
    void detailsCancel();
    void detailsHelp();
    void optionsWindowControls();
    void optionsShowTheSession_data();
    void optionsShowTheSession();
    void optionsRoundTrip();
    void optionsAggregatedGiftLimit_data();
    void optionsAggregatedGiftLimit();
    void optionsCancelChangesNothing();
};

void TestCharityDetailsWindow::detailsWindowControls()
{
    TestSession t;
    frmInitialise w(t.s);
    QCOMPARE(w.windowTitle(), QStringLiteral("Charity details"));
    QCOMPARE(Child<QLabel>(&w, "Label1")->text(), QStringLiteral("Please enter details of the charity"));
    QCOMPARE(Child<QLineEdit>(&w, "txtCharityName")->accessibleName(), QStringLiteral("Charity name"));
    QCOMPARE(Child<QLineEdit>(&w, "txtTaxReference")->accessibleName(), QStringLiteral("Tax reference"));
    QCOMPARE(Child<QPushButton>(&w, "cmdOK")->text(), QStringLiteral("&OK"));
    QVERIFY(Child<QPushButton>(&w, "cmdOK")->isDefault());
    QCOMPARE(Child<QPushButton>(&w, "cmdCancel")->text(), QStringLiteral("&Cancel"));
    QCOMPARE(Child<QPushButton>(&w, "cmdHelp")->text(), QStringLiteral("&Help"));
    // Top to bottom: the label, the name, the reference, the buttons.
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const auto y = [&](const char *name) { return Child<QWidget>(&w, name)->mapTo(&w, QPoint()).y(); };
    QVERIFY(y("Label1") < y("txtCharityName"));
    QVERIFY(y("txtCharityName") < y("txtTaxReference"));
    QVERIFY(y("txtTaxReference") < y("cmdOK"));
}

void TestCharityDetailsWindow::detailsShowWhatIsStored()
{
    TestSession t;
    SetParameter(t.s.Db, Param::CharityName, QStringLiteral("Friends of the Mill"));
    SetParameter(t.s.Db, Param::TaxReference, QStringLiteral("AB99"));
    frmInitialise w(t.s);
    w.show();
    QCOMPARE(Child<QLineEdit>(&w, "txtCharityName")->text(), QStringLiteral("Friends of the Mill"));
    QCOMPARE(Child<QLineEdit>(&w, "txtTaxReference")->text(), QStringLiteral("AB99"));
}

void TestCharityDetailsWindow::detailsOk_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reference");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<Answer>("answer"); // to a Yes/No question
    QTest::addColumn<bool>("closes");
    QTest::addColumn<bool>("stores");

    // One case for each way the window can go; the checks themselves are the engine's.
    QTest::newRow("stored") << "  Mill Trust "
                            << " XR1 " << QStringList{} << Answer::Ok << true << true;
    QTest::newRow("refused") << QString(41, u'a') << "XR1" << QStringList{CharityText::NameTooLong} << Answer::Ok
                             << false << false;
    QTest::newRow("blank reference, No") << "Mill Trust"
                                         << "" << QStringList{CharityText::BlankReference} << Answer::No << true
                                         << false;
}

void TestCharityDetailsWindow::detailsOk()
{
    QFETCH(QString, name);
    QFETCH(QString, reference);
    QFETCH(QStringList, messages);
    QFETCH(Answer, answer);
    QFETCH(bool, closes);
    QFETCH(bool, stores);

    TestSession t;
    SetParameter(t.s.Db, Param::CharityName, QStringLiteral("Old Name"));
    SetParameter(t.s.Db, Param::TaxReference, QStringLiteral("OLD1"));
    for (const QString &m : messages)
        t.prompter.expect(m, m == CharityText::BlankReference ? answer : Answer::Ok,
                          m == CharityText::BlankReference ? Prompter::Buttons::YesNo : Prompter::Buttons::Ok,
                          Prompter::Icon::None);
    frmInitialise w(t.s);
    w.show();
    Child<QLineEdit>(&w, "txtCharityName")->setText(name);
    Child<QLineEdit>(&w, "txtTaxReference")->setText(reference);
    Click(&w, "cmdOK");
    QVERIFY(t.prompter.done());
    QCOMPARE(w.isVisible(), !closes);
    QCOMPARE(w.outcome() == Outcome::Stored, stores);
    QCOMPARE(GetParameter(t.s.Db, Param::CharityName), stores ? name.trimmed() : QStringLiteral("Old Name"));
    QCOMPARE(GetParameter(t.s.Db, Param::TaxReference), stores ? reference.trimmed() : QStringLiteral("OLD1"));
    // The caption of the main window takes a new name only at the next start.
    QVERIFY(t.s.CharityName.isEmpty());
}

void TestCharityDetailsWindow::detailsOkOnEnter()
{
    TestSession t;
    t.prompter.expect(CharityText::NoName);
    frmInitialise w(t.s);
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QLineEdit *name = Child<QLineEdit>(&w, "txtCharityName");
    name->setFocus();
    QTest::keyClick(name, Qt::Key_Return);
    QVERIFY(t.prompter.done());
    QVERIFY(w.isVisible());
    QTest::keyClicks(name, QStringLiteral("Mill Trust"));
    QTest::keyClicks(Child<QLineEdit>(&w, "txtTaxReference"), QStringLiteral("XR1"));
    QTest::keyClick(name, Qt::Key_Return);
    QVERIFY(!w.isVisible());
    QCOMPARE(GetParameter(t.s.Db, Param::CharityName), QStringLiteral("Mill Trust"));
}

void TestCharityDetailsWindow::detailsCancel_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("byCloseBox");
    QTest::addColumn<Outcome>("outcome");
    QTest::newRow("no name stored") << "" << false << Outcome::FailedToInitialise;
    QTest::newRow("no name stored, close box") << "" << true << Outcome::FailedToInitialise;
    QTest::newRow("a name stored") << "Mill Trust" << false << Outcome::Closed;
}

void TestCharityDetailsWindow::detailsCancel()
{
    QFETCH(QString, stored);
    QFETCH(bool, byCloseBox);
    QFETCH(Outcome, outcome);
    TestSession t;
    if (!stored.isEmpty())
        SetParameter(t.s.Db, Param::CharityName, stored);
    if (outcome == Outcome::FailedToInitialise)
        t.prompter.expect(CharityText::FailedToInitialise);
    frmInitialise w(t.s);
    w.show();
    Child<QLineEdit>(&w, "txtCharityName")->setText(QStringLiteral("Typed but not kept"));
    if (byCloseBox)
        w.close();
    else
        Click(&w, "cmdCancel");
    QVERIFY(t.prompter.done());
    QVERIFY(!w.isVisible());
    QCOMPARE(w.outcome(), outcome);
    QCOMPARE(GetParameter(t.s.Db, Param::CharityName), stored);
}

void TestCharityDetailsWindow::detailsHelp()
{
    TestSession t;
    RecordingHelpViewer help;
    t.s.helpViewer = &help;
    frmInitialise w(t.s);
    w.show();
    Click(&w, "cmdHelp");
    QCOMPARE(help.topics, QList<QString>{QStringLiteral("/Admin/Charity_Details")});
    QCOMPARE(help.windows.value(0), &w);
}

void TestCharityDetailsWindow::optionsWindowControls()
{
    TestSession t;
    frmOptions w(t.s);
    QCOMPARE(w.windowTitle(), QStringLiteral("Options"));
    auto *formats = Child<QComboBox>(&w, "cmbDateFormat");
    QVERIFY(!formats->isEditable());
    QCOMPARE(formats->count(), 2);
    QCOMPARE(formats->itemText(0), QStringLiteral("dd/mm/yyyy"));
    QCOMPARE(formats->itemText(1), QStringLiteral("dd-mmm-yyyy"));
    QCOMPARE(formats->accessibleName(), QStringLiteral("Date format"));
    QCOMPARE(Child<QLineEdit>(&w, "txtDefaultFundName")->accessibleName(), QStringLiteral("Default Fund"));
    QCOMPARE(Child<QLineEdit>(&w, "txtAggregatedGiftLimit")->accessibleName(),
             QStringLiteral("Aggregated gifts under"));
    QCOMPARE(Child<QLineEdit>(&w, "txtAggregatedGiftLimit")->text(), QStringLiteral("20.00"));
    auto *capitalisation = Child<QCheckBox>(&w, "chkCapitalisation");
    QCOMPARE(capitalisation->text(), QStringLiteral("Ca&pitalisation"));
    QCOMPARE(capitalisation->layoutDirection(), Qt::RightToLeft); // its text left of the box
    QCOMPARE(Child<QPushButton>(&w, "cmdOK")->text(), QStringLiteral("&OK"));
    QCOMPARE(Child<QPushButton>(&w, "cmdCancel")->text(), QStringLiteral("&Cancel"));
}

void TestCharityDetailsWindow::optionsShowTheSession_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("entry");
    QTest::newRow("dd/mm/yyyy") << "dd/mm/yyyy" << 0;
    QTest::newRow("dd-mmm-yyyy") << "dd-mmm-yyyy" << 1;
    QTest::newRow("another case") << "DD-MMM-YYYY" << 0;
    QTest::newRow("not an entry") << "yyyy-mm-dd" << 0;
    QTest::newRow("empty") << "" << 0;
}

void TestCharityDetailsWindow::optionsShowTheSession()
{
    QFETCH(QString, format);
    QFETCH(int, entry);
    TestSession t;
    t.s.DefaultDateFormat = format;
    t.s.DefaultFundName = QStringLiteral("Roof");
    t.s.Capitalisation = 0;
    frmOptions w(t.s);
    QCOMPARE(Child<QComboBox>(&w, "cmbDateFormat")->currentIndex(), entry);
    QCOMPARE(Child<QLineEdit>(&w, "txtDefaultFundName")->text(), QStringLiteral("Roof"));
    QVERIFY(!Child<QCheckBox>(&w, "chkCapitalisation")->isChecked());
    // Showing the window changes nothing.
    QCOMPARE(t.s.DefaultDateFormat, format);
}

void TestCharityDetailsWindow::optionsRoundTrip()
{
    TestSession t;
    LoadOptions(t.s);
    {
        frmOptions w(t.s);
        w.show();
        Child<QComboBox>(&w, "cmbDateFormat")->setCurrentIndex(1);
        Child<QLineEdit>(&w, "txtDefaultFundName")->setText(QStringLiteral("Roof Appeal"));
        Child<QCheckBox>(&w, "chkCapitalisation")->setChecked(false);
        Click(&w, "cmdOK");
        QVERIFY(!w.isVisible());
    }
    // What the boxes held reaches the session and the settings.
    QCOMPARE(t.s.DefaultDateFormat, QStringLiteral("dd-mmm-yyyy"));
    QCOMPARE(t.s.DefaultFundName, QStringLiteral("Roof Appeal"));
    QCOMPARE(t.s.Capitalisation, qint16(0));
    QCOMPARE(GetParameter(t.s.Db, Param::DefaultFundName), QStringLiteral("Roof Appeal"));

    frmOptions again(t.s);
    QCOMPARE(Child<QComboBox>(&again, "cmbDateFormat")->currentText(), QStringLiteral("dd-mmm-yyyy"));
    QCOMPARE(Child<QLineEdit>(&again, "txtDefaultFundName")->text(), QStringLiteral("Roof Appeal"));
    QVERIFY(!Child<QCheckBox>(&again, "chkCapitalisation")->isChecked());
    again.show();
    Child<QCheckBox>(&again, "chkCapitalisation")->setChecked(true);
    Click(&again, "cmdOK");
    QCOMPARE(t.s.Capitalisation, qint16(1));
    QCOMPARE(GetParameter(t.s.Db, Param::Capitalisation), QStringLiteral("1"));
}

void TestCharityDetailsWindow::optionsAggregatedGiftLimit_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored"); // empty: refused, the window stays open
    QTest::newRow("the current guidance") << "30"
                                          << "30.00";
    QTest::newRow("with pound sign and pence") << QString::fromUtf8("£25.50") << "25.50";
    QTest::newRow("zero") << "0"
                          << "";
    QTest::newRow("negative") << "-5"
                              << "";
    QTest::newRow("not an amount") << "twenty"
                                   << "";
    QTest::newRow("empty") << ""
                           << "";
}

void TestCharityDetailsWindow::optionsAggregatedGiftLimit()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    TestSession t;
    LoadOptions(t.s);
    frmOptions w(t.s);
    w.show();
    Child<QLineEdit>(&w, "txtAggregatedGiftLimit")->setText(typed);
    if (stored.isEmpty())
        t.prompter.expect(ScheduleText::GiftLimitNotAmount, Answer::Ok, Prompter::Buttons::Ok,
                          Prompter::Icon::Exclamation);
    Click(&w, "cmdOK");
    QVERIFY(t.prompter.done());
    QCOMPARE(w.isVisible(), stored.isEmpty());
    QCOMPARE(GetParameter(t.s.Db, "Aggregated Gift Limit"), stored);
}

void TestCharityDetailsWindow::optionsCancelChangesNothing()
{
    TestSession t;
    LoadOptions(t.s);
    frmOptions w(t.s);
    w.show();
    Child<QComboBox>(&w, "cmbDateFormat")->setCurrentIndex(1);
    Child<QLineEdit>(&w, "txtDefaultFundName")->setText(QStringLiteral("Roof"));
    Child<QCheckBox>(&w, "chkCapitalisation")->setChecked(false);
    Click(&w, "cmdCancel");
    QVERIFY(!w.isVisible());
    QCOMPARE(t.s.DefaultDateFormat, QStringLiteral("dd/mm/yyyy"));
    QCOMPARE(t.s.DefaultFundName, QStringLiteral("General"));
    QCOMPARE(t.s.Capitalisation, qint16(1));
    QVERIFY(GetParameter(t.s.Db, Param::DefaultDateFormat).isEmpty());
    QVERIFY(GetParameter(t.s.Db, Param::DefaultFundName).isEmpty());
}

QTEST_MAIN(TestCharityDetailsWindow)
#include "tst_charitydetails.moc"
