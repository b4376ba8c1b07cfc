// The charity details and options windows: their controls and what their buttons do with
// the boxes. The checks and the stored values are the engine's (engine/core/tst_charityandoptions).
#include "tests/support/ScriptedPrompter.h"
#include "tests/support/ScriptedSeams.h"
#include "tests/support/TestSession.h"
#include "tests/support/WindowTest.h"
#include "engine/claims/ScheduleChecks.h"
#include "engine/core/CharityDetails.h"
#include "engine/core/Settings.h"
#include "engine/online/OnlineSettings.h"
#include "app/core/frmInitialise.h"
#include "app/core/frmOptions.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace quill;
using namespace quill::test;
using Answer = Prompter::Answer;
using Outcome = frmInitialise::Outcome;

// Each private slot is one test, run by QtTest in the order declared. A slot ending in _data adds
// the rows that the slot of the same name without it runs once each, reading the columns with
// QFETCH.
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
    void detailsOnlineControls();
    void detailsOnlineRoundTrip();
    void detailsOnlineRefused();
    void detailsForget();
    void optionsWindowControls();
    void optionsShowTheSession_data();
    void optionsShowTheSession();
    void optionsRoundTrip();
    void optionsAggregatedGiftLimit_data();
    void optionsAggregatedGiftLimit();
    void optionsCancelChangesNothing();
    void optionsRegistration();
    void optionsEndPointRefused();
};

// Checks the details window's fixed texts, accessible names and button captions before it is
// shown, then the order of its parts once it is shown.
void TestCharityDetailsWindow::detailsWindowControls()
{
    TestSession t;
    frmInitialise w(t.s);
    QCOMPARE(w.windowTitle(), QStringLiteral("Charity details"));
    QCOMPARE(Child<QLabel>(&w, "Label1")->text(), QStringLiteral("Please enter details of the charity"));
    QCOMPARE(Child<QLineEdit>(&w, "txtCharityName")->accessibleName(), QStringLiteral("Charity name"));
    QCOMPARE(Child<QLineEdit>(&w, "txtTaxReference")->accessibleName(), QStringLiteral("Tax reference"));
    QCOMPARE(Child<QPushButton>(&w, "cmdOK")->text(), QStringLiteral("&OK"));
    // Because OK is the default button, Return in a box presses OK; detailsOkOnEnter relies on
    // this.
    QVERIFY(Child<QPushButton>(&w, "cmdOK")->isDefault());
    QCOMPARE(Child<QPushButton>(&w, "cmdCancel")->text(), QStringLiteral("&Cancel"));
    QCOMPARE(Child<QPushButton>(&w, "cmdHelp")->text(), QStringLiteral("&Help"));
    // Top to bottom: the label, the name, the reference, the buttons.
    w.show();
    // Widget positions are only settled once the window is laid out and exposed, so the order
    // checks below wait for it.
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Maps each widget's top-left corner into the window's own coordinates, so widgets inside
    // different layouts or group boxes compare on one scale.
    const auto y = [&](const char *name) { return Child<QWidget>(&w, name)->mapTo(&w, QPoint()).y(); };
    QVERIFY(y("Label1") < y("txtCharityName"));
    QVERIFY(y("txtCharityName") < y("txtTaxReference"));
    QVERIFY(y("txtTaxReference") < y("cmdOK"));
}

// Values stored before the window is built must appear in its boxes when it opens.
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

// Each row gives the typed name and reference, the messages expected in order, the answer to a
// Yes/No one, whether the window then closes and whether the values are stored.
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
    // Forty-one letters is a name the engine refuses as too long: one OK box is shown, the window
    // stays open and the old values stay. The row above has spaces round both values, and
    // detailsOk expects them stored trimmed, "  Mill Trust " becoming "Mill Trust".
    QTest::newRow("refused") << QString(41, u'a') << "XR1" << QStringList{CharityText::NameTooLong} << Answer::Ok
                             << false << false;
    // A blank reference is a Yes/No question rather than a refusal. Answering No closes the window
    // without storing, so the outcome is not Stored.
    QTest::newRow("blank reference, No") << "Mill Trust"
                                         << "" << QStringList{CharityText::BlankReference} << Answer::No << true
                                         << false;
}

// Fills both boxes and presses OK. It then checks the messages shown, whether the window stayed
// open, the outcome and the stored values against the row.
void TestCharityDetailsWindow::detailsOk()
{
    QFETCH(QString, name);
    QFETCH(QString, reference);
    QFETCH(QStringList, messages);
    QFETCH(Answer, answer);
    QFETCH(bool, closes);
    QFETCH(bool, stores);

    TestSession t;
    // Old values are stored first, so a row that stores nothing can be seen to leave them in
    // place.
    SetParameter(t.s.Db, Param::CharityName, QStringLiteral("Old Name"));
    SetParameter(t.s.Db, Param::TaxReference, QStringLiteral("OLD1"));
    // Queues the expected messages in the row's order. Only the blank-reference question gets the
    // row's answer and Yes/No buttons; every other message is an OK box answered Ok.
    for (const QString &m : messages)
        t.prompter.expect(m, m == CharityText::BlankReference ? answer : Answer::Ok,
                          m == CharityText::BlankReference ? Prompter::Buttons::YesNo : Prompter::Buttons::Ok,
                          Prompter::Icon::None);
    frmInitialise w(t.s);
    w.show();
    Child<QLineEdit>(&w, "txtCharityName")->setText(name);
    Child<QLineEdit>(&w, "txtTaxReference")->setText(reference);
    Click(&w, "cmdOK");
    // Every queued message must have been shown by now.
    QVERIFY(t.prompter.done());
    QCOMPARE(w.isVisible(), !closes);
    QCOMPARE(w.outcome() == Outcome::Stored, stores);
    // On a stored row the values come back trimmed, for example " XR1 " as "XR1"; otherwise the
    // old ones are unchanged.
    QCOMPARE(GetParameter(t.s.Db, Param::CharityName), stores ? name.trimmed() : QStringLiteral("Old Name"));
    QCOMPARE(GetParameter(t.s.Db, Param::TaxReference), stores ? reference.trimmed() : QStringLiteral("OLD1"));
    // The caption of the main window takes a new name only at the next start.
    QVERIFY(t.s.CharityName.isEmpty());
}

// Presses Return in the name box instead of clicking OK, first with both boxes empty and then with
// them filled.
void TestCharityDetailsWindow::detailsOkOnEnter()
{
    TestSession t;
    // The empty first attempt must bring the no-name message and leave the window open.
    t.prompter.expect(CharityText::NoName);
    frmInitialise w(t.s);
    w.show();
    // Key events go to the focused widget of the active window, so the test waits until the window
    // is active before sending them.
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QLineEdit *name = Child<QLineEdit>(&w, "txtCharityName");
    name->setFocus();
    QTest::keyClick(name, Qt::Key_Return);
    QVERIFY(t.prompter.done());
    QVERIFY(w.isVisible());
    QTest::keyClicks(name, QStringLiteral("Mill Trust"));
    QTest::keyClicks(Child<QLineEdit>(&w, "txtTaxReference"), QStringLiteral("XR1"));
    // No message is queued this time, so this Return must store the name and close the window
    // without any prompt.
    QTest::keyClick(name, Qt::Key_Return);
    QVERIFY(!w.isVisible());
    QCOMPARE(GetParameter(t.s.Db, Param::CharityName), QStringLiteral("Mill Trust"));
}

// Cancel with no name stored ends as FailedToInitialise and says so; with a name already stored it
// ends as Closed. The close box takes the same path as Cancel.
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
    // The failure message is expected only for the FailedToInitialise rows, so the Closed row must
    // show no message at all.
    if (outcome == Outcome::FailedToInitialise)
        t.prompter.expect(CharityText::FailedToInitialise);
    frmInitialise w(t.s);
    w.show();
    // Text typed before cancelling must not reach the database, which keeps the stored name, or
    // none.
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

// Help must be asked for once, on the charity details topic, with the details window as its owner.
void TestCharityDetailsWindow::detailsHelp()
{
    TestSession t;
    RecordingHelpViewer help;
    t.s.helpViewer = &help;
    frmInitialise w(t.s);
    w.show();
    Click(&w, "cmdHelp");
    QCOMPARE(help.topics, QList<QString>{QStringLiteral("/Admin/Charity_Details")});
    // value(0) gives a null pointer on an empty list, so a help call that was never made fails the
    // comparison instead of crashing.
    QCOMPARE(help.windows.value(0), &w);
}

// Checks the online group's boxes, their limits, the regulator choice, the order of the parts and
// that the window still fits a small screen.
void TestCharityDetailsWindow::detailsOnlineControls()
{
    TestSession t;
    frmInitialise w(t.s);
    w.show();
    QCOMPARE(Child<QGroupBox>(&w, "fraOnline")->title(), QStringLiteral("For claims sent online"));
    const QList<std::pair<const char *, QString>> boxes = {{"txtOfficialTitle", "Official's title"},
                                                           {"txtOfficialFirstName", "First name"},
                                                           {"txtOfficialLastName", "Last name"},
                                                           {"txtOfficialPostcode", "Postcode"},
                                                           {"txtOfficialPhone", "Phone"},
                                                           {"txtOtherRegulator", "Name of another regulator"},
                                                           {"txtRegulatorNumber", "Regulator number"},
                                                           {"txtSenderId", "Sender ID"},
                                                           {"txtPassword", "Password"}};
    // Each pair holds the object name to look up and the accessible name that box must carry.
    for (const auto &[name, label] : boxes)
        QCOMPARE(Child<QLineEdit>(&w, name)->accessibleName(), label);
    // Three boxes have length limits, and the password box echoes masked characters.
    QCOMPARE(Child<QLineEdit>(&w, "txtOfficialTitle")->maxLength(), 4);
    QCOMPARE(Child<QLineEdit>(&w, "txtOfficialFirstName")->maxLength(), 35);
    QCOMPARE(Child<QLineEdit>(&w, "txtOfficialPhone")->maxLength(), 30);
    QCOMPARE(Child<QLineEdit>(&w, "txtPassword")->echoMode(), QLineEdit::Password);
    QCOMPARE(Child<QCheckBox>(&w, "chkOfficialOverseas")->text(), QStringLiteral("Lives outside the &UK"));
    QCOMPARE(Child<QPushButton>(&w, "cmdForget")->text(), QStringLiteral("&Forget"));

    auto *regulator = Child<QComboBox>(&w, "cmbRegulator");
    QCOMPARE(regulator->accessibleName(), QStringLiteral("Regulator"));
    QStringList entries;
    // Collects the entries in index order, so the comparison checks their order as well as their
    // text.
    for (int i = 0; i < regulator->count(); ++i)
        entries << regulator->itemText(i);
    QCOMPARE(entries,
             (QStringList{"None", "Charity Commission for England and Wales", "Charity Commission for Northern Ireland",
                          "Office of the Scottish Charity Regulator", "Another regulator"}));
    // The other regulator's name is asked for only when the choice is another regulator.
    QCOMPARE(regulator->currentIndex(), 0);
    auto *other = Child<QLineEdit>(&w, "txtOtherRegulator");
    QVERIFY(!other->isEnabled());
    // Index 4 is the last entry, Another regulator, and of the two indexes tried only it enables
    // the box for the regulator's name.
    regulator->setCurrentIndex(4);
    QVERIFY(other->isEnabled());
    regulator->setCurrentIndex(1);
    QVERIFY(!other->isEnabled());

    // Below the tax reference, above the buttons, in the order of the claim.
    const auto y = [&](const char *name) { return Child<QWidget>(&w, name)->mapTo(&w, QPoint()).y(); };
    QVERIFY(y("txtTaxReference") < y("txtOfficialTitle"));
    QVERIFY(y("txtOfficialPostcode") < y("chkOfficialOverseas"));
    QVERIFY(y("cmbRegulator") < y("txtRegulatorNumber"));
    QVERIFY(y("txtPassword") < y("cmdForget"));
    QVERIFY(y("cmdForget") < y("cmdOK"));
    // It still fits a 1024 by 768 screen, with room for the frame and a panel.
    QVERIFY2(w.height() <= 700 && w.width() <= 1000,
             qPrintable(QStringLiteral("%1 x %2").arg(w.width()).arg(w.height())));
}

// Fills every online box and stores them through OK. It then reopens the window to see what comes
// back and that the kept sign-in details are left alone.
void TestCharityDetailsWindow::detailsOnlineRoundTrip()
{
    TestSession t;
    // The session's credentials point to this keyring, so what OK keeps can be read back from
    // keyring.kept.
    MemoryCredentials keyring;
    t.s.credentials = &keyring;
    SetParameter(t.s.Db, Param::CharityName, QStringLiteral("Mill Trust"));
    SetParameter(t.s.Db, Param::TaxReference, QStringLiteral("AB12345"));
    // The lower-case postcode brings a Yes/No question quoting it in capitals, ending "AB1 2CD?".
    // Answering Yes stores it as "AB1 2CD".
    t.prompter.expect(OnlineText::PostcodeCapitals + QStringLiteral("AB1 2CD?"), Answer::Yes);
    {
        // The window lives in its own block, so it is destroyed before the stored values are read
        // back.
        frmInitialise w(t.s);
        w.show();
        Child<QLineEdit>(&w, "txtOfficialTitle")->setText(QStringLiteral("Mrs"));
        Child<QLineEdit>(&w, "txtOfficialFirstName")->setText(QStringLiteral("Ann"));
        Child<QLineEdit>(&w, "txtOfficialLastName")->setText(QStringLiteral("Lee"));
        Child<QLineEdit>(&w, "txtOfficialPostcode")->setText(QStringLiteral("ab1 2cd")); // pasted
        Child<QLineEdit>(&w, "txtOfficialPhone")->setText(QStringLiteral("01632 960001"));
        // With Another regulator chosen, the stored regulator is the name typed in its box, as the
        // check after the block shows.
        Child<QComboBox>(&w, "cmbRegulator")->setCurrentIndex(4);
        Child<QLineEdit>(&w, "txtOtherRegulator")->setText(QStringLiteral("Jersey Charity Commissioner"));
        Child<QLineEdit>(&w, "txtRegulatorNumber")->setText(QStringLiteral("JCC 42"));
        Child<QLineEdit>(&w, "txtSenderId")->setText(QStringLiteral("323412300001"));
        Child<QLineEdit>(&w, "txtPassword")->setText(QStringLiteral("testing1"));
        Click(&w, "cmdOK");
        QVERIFY(t.prompter.done());
        QVERIFY(!w.isVisible());
        QCOMPARE(w.outcome(), Outcome::Stored);
    }
    QCOMPARE(keyring.kept->senderId, QStringLiteral("323412300001"));
    QCOMPARE(keyring.kept->password, QStringLiteral("testing1"));
    // Reads the online settings back from the database, since the window is gone by now.
    const OnlineSettings stored = LoadOnlineSettings(t.s.Db);
    QCOMPARE(stored.officialPostcode, QStringLiteral("AB1 2CD"));
    QCOMPARE(stored.regulator, QStringLiteral("Jersey Charity Commissioner"));

    // Shown again as stored; the sender ID and password never are, and blank they stay kept.
    keyring.kept->password = QStringLiteral("changed elsewhere");
    // Built after the keyring's password was changed directly, to show that the window neither
    // displays the password nor writes over it.
    frmInitialise again(t.s);
    again.show();
    QCOMPARE(Child<QLineEdit>(&again, "txtOfficialTitle")->text(), QStringLiteral("Mrs"));
    QCOMPARE(Child<QLineEdit>(&again, "txtOfficialPostcode")->text(), QStringLiteral("AB1 2CD"));
    QCOMPARE(Child<QLineEdit>(&again, "txtOfficialPhone")->text(), QStringLiteral("01632 960001"));
    // The stored name of another regulator brings back index 4, with its box enabled and filled.
    QCOMPARE(Child<QComboBox>(&again, "cmbRegulator")->currentIndex(), 4);
    QCOMPARE(Child<QLineEdit>(&again, "txtOtherRegulator")->text(), QStringLiteral("Jersey Charity Commissioner"));
    QVERIFY(Child<QLineEdit>(&again, "txtOtherRegulator")->isEnabled());
    QCOMPARE(Child<QLineEdit>(&again, "txtRegulatorNumber")->text(), QStringLiteral("JCC 42"));
    QVERIFY(Child<QLineEdit>(&again, "txtSenderId")->text().isEmpty());
    QVERIFY(Child<QLineEdit>(&again, "txtPassword")->text().isEmpty());
    // OK with blank sender ID and password boxes, and no message queued, must leave the kept
    // password as it was changed.
    Click(&again, "cmdOK");
    QCOMPARE(keyring.kept->password, QStringLiteral("changed elsewhere"));
}

// A phone number given as words is refused first; then a keyring that cannot be reached is refused
// as well.
void TestCharityDetailsWindow::detailsOnlineRefused()
{
    TestSession t;
    MemoryCredentials keyring;
    t.s.credentials = &keyring;
    t.prompter.expect(OnlineText::OfficialPhone);
    frmInitialise w(t.s);
    w.show();
    // The window must be active for the focus check after the refusal to mean anything.
    QVERIFY(QTest::qWaitForWindowActive(&w));
    Child<QLineEdit>(&w, "txtCharityName")->setText(QStringLiteral("Mill Trust"));
    Child<QLineEdit>(&w, "txtTaxReference")->setText(QStringLiteral("AB12345"));
    Child<QLineEdit>(&w, "txtOfficialPhone")->setText(QStringLiteral("ring the office"));
    Child<QLineEdit>(&w, "txtSenderId")->setText(QStringLiteral("323412300001"));
    Child<QLineEdit>(&w, "txtPassword")->setText(QStringLiteral("testing1"));
    Click(&w, "cmdOK");
    QVERIFY(t.prompter.done());
    // The window stays open on the box to mend; nothing is stored, nothing reaches the keyring.
    QVERIFY(w.isVisible());
    QCOMPARE(QApplication::focusWidget(), Child<QLineEdit>(&w, "txtOfficialPhone"));
    QVERIFY(GetParameter(t.s.Db, Param::CharityName).isEmpty());
    // kept tests false while nothing has been written to the keyring.
    QVERIFY(!keyring.kept);

    // A keyring that cannot be reached: told in plain words, the window stays open.
    keyring.unreachable = true;
    // The phone number is mended so the second press gets past the phone check and reaches the
    // keyring.
    Child<QLineEdit>(&w, "txtOfficialPhone")->setText(QStringLiteral("01632 960001"));
    t.prompter.expect(QStringLiteral("The desktop's keyring could not be reached (test)"), Answer::Ok,
                      Prompter::Buttons::Ok, Prompter::Icon::Exclamation);
    // With the keyring unreachable, the message carries an exclamation icon and the charity name
    // is still not stored.
    Click(&w, "cmdOK");
    QVERIFY(t.prompter.done());
    QVERIFY(w.isVisible());
    QVERIFY(GetParameter(t.s.Db, Param::CharityName).isEmpty());
}

// Forget asks first: No keeps the sign-in details and Yes removes them. Neither answer closes the
// window.
void TestCharityDetailsWindow::detailsForget()
{
    TestSession t;
    MemoryCredentials keyring;
    // Sign-in details are put in the keyring before the window opens, so there is something to
    // forget.
    keyring.kept = Credentials{QStringLiteral("323412300001"), QStringLiteral("testing1")};
    t.s.credentials = &keyring;
    frmInitialise w(t.s);
    w.show();
    t.prompter.expect(OnlineText::ForgetCredentials, Answer::No, Prompter::Buttons::YesNo, Prompter::Icon::None);
    Click(&w, "cmdForget");
    QVERIFY(keyring.kept);
    t.prompter.expect(OnlineText::ForgetCredentials, Answer::Yes);
    Click(&w, "cmdForget");
    QVERIFY(t.prompter.done());
    QVERIFY(!keyring.kept);
    QVERIFY(w.isVisible());
}

// Checks the options window's fixed parts on a fresh session, which shows 20.00 as the aggregated
// gift limit without LoadOptions being called.
void TestCharityDetailsWindow::optionsWindowControls()
{
    TestSession t;
    frmOptions w(t.s);
    QCOMPARE(w.windowTitle(), QStringLiteral("Options"));
    auto *formats = Child<QComboBox>(&w, "cmbDateFormat");
    // The date format can only be chosen, not typed, and there are exactly two entries.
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

// A session format is matched to an entry exactly. "DD-MMM-YYYY" differs in case from entry 1, so
// it shows entry 0, just like a format that is no entry, or an empty one.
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

// Sets the session values the window shows, then checks them in the window before it is shown.
void TestCharityDetailsWindow::optionsShowTheSession()
{
    QFETCH(QString, format);
    QFETCH(int, entry);
    TestSession t;
    t.s.DefaultDateFormat = format;
    t.s.DefaultFundName = QStringLiteral("Roof");
    // Capitalisation 0 must show an unticked box.
    t.s.Capitalisation = 0;
    frmOptions w(t.s);
    QCOMPARE(Child<QComboBox>(&w, "cmbDateFormat")->currentIndex(), entry);
    QCOMPARE(Child<QLineEdit>(&w, "txtDefaultFundName")->text(), QStringLiteral("Roof"));
    QVERIFY(!Child<QCheckBox>(&w, "chkCapitalisation")->isChecked());
    // Showing the window changes nothing.
    QCOMPARE(t.s.DefaultDateFormat, format);
}

// Changes the three options and stores them with OK, then opens the window again to see them.
// Finally it ticks capitalisation to see 1 stored.
void TestCharityDetailsWindow::optionsRoundTrip()
{
    TestSession t;
    // Fills the session's options from the settings first. On an empty database this gives
    // dd/mm/yyyy, General and 1, as optionsCancelChangesNothing checks.
    LoadOptions(t.s);
    {
        // Scoped so the window is gone before the session and settings are checked.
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

    // Built from the session just changed, so its boxes can be checked before it is shown.
    frmOptions again(t.s);
    QCOMPARE(Child<QComboBox>(&again, "cmbDateFormat")->currentText(), QStringLiteral("dd-mmm-yyyy"));
    QCOMPARE(Child<QLineEdit>(&again, "txtDefaultFundName")->text(), QStringLiteral("Roof Appeal"));
    QVERIFY(!Child<QCheckBox>(&again, "chkCapitalisation")->isChecked());
    again.show();
    Child<QCheckBox>(&again, "chkCapitalisation")->setChecked(true);
    Click(&again, "cmdOK");
    QCOMPARE(t.s.Capitalisation, qint16(1));
    // The capitalisation setting is stored as the text "1".
    QCOMPARE(GetParameter(t.s.Db, Param::Capitalisation), QStringLiteral("1"));
}

// Accepted amounts are stored with two decimals and without a pound sign, for example "30" as
// "30.00" and "£25.50" as "25.50".
void TestCharityDetailsWindow::optionsAggregatedGiftLimit_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored"); // empty: refused, the window stays open
    QTest::newRow("the current guidance") << "30"
                                          << "30.00";
    // fromUtf8 keeps the pound sign, which is not ASCII, intact.
    QTest::newRow("with pound sign and pence") << QString::fromUtf8("£25.50") << "25.50";
    // Zero, a negative amount, words and an empty box are all refused with the same message.
    QTest::newRow("zero") << "0"
                          << "";
    QTest::newRow("negative") << "-5"
                              << "";
    QTest::newRow("not an amount") << "twenty"
                                   << "";
    QTest::newRow("empty") << ""
                           << "";
}

// Types one limit and presses OK. A refused amount shows the exclamation message, leaves the
// window open and stores nothing, so the setting reads empty.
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

// Cancel after changing every option must leave the session as LoadOptions set it, and must write
// nothing.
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
    // These are the values LoadOptions gives on an empty database.
    QCOMPARE(t.s.DefaultDateFormat, QStringLiteral("dd/mm/yyyy"));
    QCOMPARE(t.s.DefaultFundName, QStringLiteral("General"));
    QCOMPARE(t.s.Capitalisation, qint16(1));
    // LoadOptions writes neither of these to the database, so they stay empty unless OK stores
    // them.
    QVERIFY(GetParameter(t.s.Db, Param::DefaultDateFormat).isEmpty());
    QVERIFY(GetParameter(t.s.Db, Param::DefaultFundName).isEmpty());
}

// Checks the online registration boxes and their defaults, then stores new values with OK. It
// reads them back both from the settings and from a new window.
void TestCharityDetailsWindow::optionsRegistration()
{
    TestSession t;
    LoadOptions(t.s);
    {
        frmOptions w(t.s);
        w.show();
        QCOMPARE(Child<QGroupBox>(&w, "fraOnline")->title(), QStringLiteral("For claims sent online"));
        QCOMPARE(Child<QLineEdit>(&w, "txtVendorId")->accessibleName(), QStringLiteral("Vendor ID"));
        QCOMPARE(Child<QLineEdit>(&w, "txtProductName")->accessibleName(), QStringLiteral("Product name"));
        QCOMPARE(Child<QLineEdit>(&w, "txtTestEndPoint")->accessibleName(), QStringLiteral("Test end point"));
        QCOMPARE(Child<QLineEdit>(&w, "txtLiveEndPoint")->accessibleName(), QStringLiteral("Live end point"));
        QCOMPARE(Child<QLineEdit>(&w, "txtSchemaFolder")->accessibleName(), QStringLiteral("Schema folder"));
        // The defaults: test messages, the schema folder in the program's data folder.
        QVERIFY(Child<QCheckBox>(&w, "chkTestMessage")->isChecked());
        QCOMPARE(Child<QCheckBox>(&w, "chkTestMessage")->text(), QStringLiteral("Send as test &messages"));
        // The default schema folder is derived from the folder holding the running program.
        QCOMPARE(Child<QLineEdit>(&w, "txtSchemaFolder")->text(),
                 DefaultSchemaFolder(QCoreApplication::applicationDirPath()));
        QVERIFY(Child<QLineEdit>(&w, "txtTestEndPoint")->text().isEmpty());

        // Spaces round the vendor ID are trimmed on storing, so " 8205 " becomes "8205".
        Child<QLineEdit>(&w, "txtVendorId")->setText(QStringLiteral(" 8205 "));
        Child<QLineEdit>(&w, "txtProductName")->setText(QStringLiteral("Quillmere"));
        Child<QLineEdit>(&w, "txtTestEndPoint")->setText(QStringLiteral("http://127.0.0.1:8080/submission"));
        Child<QLineEdit>(&w, "txtLiveEndPoint")->setText(QStringLiteral("https://live.example/submission"));
        Child<QCheckBox>(&w, "chkTestMessage")->setChecked(false);
        Child<QLineEdit>(&w, "txtSchemaFolder")->setText(QStringLiteral("/srv/claim-schemas"));
        Click(&w, "cmdOK");
        QVERIFY(!w.isVisible());
    }
    const OnlineSettings o = LoadOnlineSettings(t.s.Db);
    QCOMPARE(o.vendorId, QStringLiteral("8205"));
    QCOMPARE(o.productName, QStringLiteral("Quillmere"));
    QCOMPARE(o.testEndPoint, QStringLiteral("http://127.0.0.1:8080/submission"));
    QCOMPARE(o.liveEndPoint, QStringLiteral("https://live.example/submission"));
    QVERIFY(!o.testMessage);
    QCOMPARE(o.schemaFolder, QStringLiteral("/srv/claim-schemas"));
    // The options stored with them.
    QCOMPARE(GetParameter(t.s.Db, "Aggregated Gift Limit"), QStringLiteral("20.00"));

    // A new window reads the stored registration back, trimmed vendor ID included.
    frmOptions again(t.s);
    QCOMPARE(Child<QLineEdit>(&again, "txtVendorId")->text(), QStringLiteral("8205"));
    QVERIFY(!Child<QCheckBox>(&again, "chkTestMessage")->isChecked());
    QCOMPARE(Child<QLineEdit>(&again, "txtSchemaFolder")->text(), QStringLiteral("/srv/claim-schemas"));
}

void TestCharityDetailsWindow::optionsEndPointRefused()
{
    TestSession t;
    LoadOptions(t.s);
    frmOptions w(t.s);
    w.show();
    // The window must be active for the focus check after the refusal.
    QVERIFY(QTest::qWaitForWindowActive(&w));
    Child<QLineEdit>(&w, "txtDefaultFundName")->setText(QStringLiteral("Roof"));
    Child<QLineEdit>(&w, "txtLiveEndPoint")->setText(QStringLiteral("live.example/submission"));
    // The message is EndPointForm filled with "live", naming the end point that was refused.
    t.prompter.expect(OnlineText::EndPointForm.arg(QStringLiteral("live")), Answer::Ok, Prompter::Buttons::Ok,
                      Prompter::Icon::Exclamation);
    Click(&w, "cmdOK");
    QVERIFY(t.prompter.done());
    QVERIFY(w.isVisible());
    QCOMPARE(QApplication::focusWidget(), Child<QLineEdit>(&w, "txtLiveEndPoint"));
    // Nothing of the window is stored.
    QVERIFY(GetParameter(t.s.Db, OnlineParam::LiveEndPoint).isEmpty());
    // The fund name typed in the same window is not stored either, so the refusal comes before
    // anything in the window is stored.
    QVERIFY(GetParameter(t.s.Db, Param::DefaultFundName).isEmpty());
}

// Builds the main function, which makes the application object and runs every test slot. The moc
// include below is needed because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestCharityDetailsWindow)
#include "tst_charitydetails.moc"
