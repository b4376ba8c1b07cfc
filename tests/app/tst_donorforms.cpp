// The donor windows' wiring: the donor form's boxes, key filters, lost-focus rules and
// buttons; the find window; the one-off window; the main window's donor commands.
#include "tests/support/ModalDriver.h"
#include "tests/support/WindowTest.h"
#include "tests/support/ScriptedPrompter.h"
#include "tests/support/TestSession.h"
#include "app/donors/frmDonor.h"
#include "app/donors/frmFindDonor.h"
#include "app/donors/frmNewOneOff.h"
#include "app/shell/frmMain.h"
#include "engine/donors/DonorRecord.h"
#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <memory>

using namespace quill;
using namespace quill::test;
using Answer = Prompter::Answer;
using Buttons = Prompter::Buttons;
using Icon = Prompter::Icon;

namespace {

// Types into a box as a user would (the focus moves there first).
void Type(QWidget *w, const char *name, const QString &text)
{
    QLineEdit *b = Box(w, name);
    b->setFocus();
    QVERIFY(b->hasFocus());
    b->selectAll();
    QTest::keyClicks(b, text);
}

} // namespace

class tst_DonorForms : public QObject {
    Q_OBJECT
private slots:
    void insertingControlsAndSave();
    void editingDeclarationRefusalsAndExit();
    void findWindow();
    void mainWindowDonorCommands();
    void oneOffFirstSave();
    void nameAndAddressBoxes_data();
    void nameAndAddressBoxes();
};

void tst_DonorForms::insertingControlsAndSave()
{
    TestSession t;
    t.addDonor(41, "Earlier");
    frmDonor w(t.s);
    w.InsertingDonor = true;
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QCOMPARE(w.windowTitle(), QStringLiteral("Inserting New Donor"));
    QCOMPARE(Box(&w, "txtReference")->text(), QStringLiteral("42"));
    QVERIFY(Box(&w, "txtReference")->isEnabled());
    QVERIFY(Option(&w, "optNone")->isChecked());
    QCOMPARE(Box(&w, "txtPostCode")->toolTip(),
             QStringLiteral("The Inland Revenue require a postcode to be recorded for all donors"));
    QCOMPARE(w.findChild<QGroupBox *>("fraDeclaration")->toolTip(),
             QStringLiteral("Use one of these buttons to set the type of declaration"));
    QCOMPARE(Option(&w, "optOneOff")->accessibleName(), QStringLiteral("One-off"));
    QCOMPARE(Button(&w, "cmdInsert")->accessibleName(), QStringLiteral("Save"));
    QCheckBox *abroad = Check(&w, "chkOutsideUK");
    QCOMPARE(abroad->text(), QStringLiteral("Lives outside the U&K"));
    QCOMPARE(abroad->accessibleName(), QStringLiteral("Lives outside the UK"));
    QVERIFY(!abroad->isChecked());
    for (const char *d : {"txtDeclarationDate", "txtStartDate", "txtEndDate"})
        QVERIFY(!Box(&w, d)->isEnabled());

    // Key filters and lost-focus rules.
    Type(&w, "txtTitle", "m1r.s");
    QCOMPARE(Box(&w, "txtTitle")->text(), QStringLiteral("mrs"));
    Type(&w, "txtSurname", QString::fromUtf8("o'brien-smith"));
    QCOMPARE(Box(&w, "txtTitle")->text(), QStringLiteral("Mrs")); // capitalised on leaving
    Type(&w, "txtPostCode", "ab1 2cd");
    QCOMPARE(Box(&w, "txtSalutation")->text(), QString::fromUtf8("Mrs O'brien-smith"));
    QCOMPARE(Box(&w, "txtPostCode")->text(), QStringLiteral("AB1 2CD"));
    // Its access key ticks "Lives outside the UK".
    QTest::keyClick(&w, Qt::Key_K, Qt::AltModifier);
    QTRY_VERIFY(abroad->isChecked()); // an access key clicks after a short show of the press

    // Continuing puts the default dates in; the end date is rewritten when Save is pressed
    // while it still has the focus.
    QTest::mouseClick(Option(&w, "optContinuing"), Qt::LeftButton);
    QVERIFY(Box(&w, "txtStartDate")->isEnabled());
    QCOMPARE(Box(&w, "txtStartDate")->text(), QStringLiteral("6/4/2000"));
    QCOMPARE(Box(&w, "txtDeclarationDate")->text(), QStringLiteral("07/03/2005"));
    Type(&w, "txtEndDate", "5/4/10");
    Button(&w, "cmdInsert")->click(); // the focus stays in the end date box
    QVERIFY(t.prompter.done());
    const auto d = LoadDonor(t.s.Db, 42);
    QVERIFY(d);
    QCOMPARE(d->text[DonorRecord::Surname], QString::fromUtf8("O'brien-smith"));
    QCOMPARE(d->to, QDate(2010, 4, 5));
    QCOMPARE(d->from, QDate(2000, 4, 6));
    QVERIFY(d->outsideUK);
    // Ready for the next donor, the kind kept, the box cleared like the others.
    QCOMPARE(Box(&w, "txtReference")->text(), QStringLiteral("43"));
    QVERIFY(!abroad->isChecked());
    QVERIFY(Box(&w, "txtSurname")->text().isEmpty());
    QVERIFY(Option(&w, "optContinuing")->isChecked());
    // The next donor of a series: Continuing chosen again on the cleared form fills the dates
    // as the first choice did.
    QVERIFY(Box(&w, "txtStartDate")->text().isEmpty());
    QTest::mouseClick(Option(&w, "optContinuing"), Qt::LeftButton);
    QCOMPARE(Box(&w, "txtStartDate")->text(), QStringLiteral("6/4/2000"));
    QCOMPARE(Box(&w, "txtDeclarationDate")->text(), QStringLiteral("07/03/2005"));
    QVERIFY(Box(&w, "txtDeclarationDate")->isEnabled());

    // A taken reference typed and left gets the proposed number back.
    t.prompter.expect("This donor number is already in use", Answer::Ok, Buttons::Ok, Icon::Exclamation,
                      "Inserting New Donor");
    Type(&w, "txtReference", "41");
    Box(&w, "txtTitle")->setFocus();
    QVERIFY(t.prompter.done());
    QCOMPARE(Box(&w, "txtReference")->text(), QStringLiteral("43"));

    // Exit with something typed asks first.
    Type(&w, "txtSurname", "Half");
    t.prompter.expect("Form not empty - exit anyway?", Answer::No, Buttons::YesNo, Icon::Question,
                      "Inserting New Donor");
    Button(&w, "cmdExit")->click();
    QVERIFY(w.isVisible());
    t.prompter.expect("Form not empty - exit anyway?", Answer::Yes);
    Button(&w, "cmdExit")->click();
    QVERIFY(!w.isVisible());
    QVERIFY(t.prompter.done());
}

void tst_DonorForms::editingDeclarationRefusalsAndExit()
{
    TestSession t;
    t.addDonor(5, "Smith", "Ann", "Mrs", true, QDate(2003, 5, 1), QDate(2008, 4, 5));
    frmDonor w(t.s);
    w.InsertingDonor = false;
    w.SelectedDonor = 5;
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QCOMPARE(w.windowTitle(), QStringLiteral("Editing existing Donor"));
    QVERIFY(!Box(&w, "txtReference")->isEnabled());
    QVERIFY(Option(&w, "optContinuing")->isChecked());
    QCOMPARE(Box(&w, "txtStartDate")->text(), QStringLiteral("01/05/2003"));
    // The README's picture of the form: QUILL_SCREENSHOTS=<folder> writes it there.
    if (const QString dir = qEnvironmentVariable("QUILL_SCREENSHOTS"); !dir.isEmpty())
        QVERIFY(w.grab().save(dir + QStringLiteral("/donor-form.png")));

    // Continuing chosen again keeps the dates; One-off is refused and the stored dates stay.
    QTest::mouseClick(Option(&w, "optContinuing"), Qt::LeftButton);
    QCOMPARE(Box(&w, "txtEndDate")->text(), QStringLiteral("05/04/2008"));
    t.prompter.expect("Cannot change continuing donor to one-off", Answer::Ok, Buttons::Ok, Icon::Exclamation,
                      "Editing existing Donor");
    QTest::mouseClick(Option(&w, "optOneOff"), Qt::LeftButton);
    QVERIFY(t.prompter.done());
    QVERIFY(Option(&w, "optContinuing")->isChecked());
    QCOMPARE(Box(&w, "txtStartDate")->text(), QStringLiteral("01/05/2003"));
    QCOMPARE(Box(&w, "txtEndDate")->text(), QStringLiteral("05/04/2008"));

    // A changed name keeps the window open at Exit; Cancel brings the stored one back.
    Type(&w, "txtSurname", "Smithers");
    t.prompter.expect("Data has changed - please save or cancel", Answer::Ok, Buttons::Ok, Icon::Exclamation,
                      "Editing existing Donor");
    Button(&w, "cmdExit")->click();
    QVERIFY(w.isVisible());
    Button(&w, "cmdCancel")->click();
    QCOMPARE(Box(&w, "txtSurname")->text(), QStringLiteral("Smith"));
    // "Lives outside the UK" is a change like a typed one: Exit refuses, Cancel clears it,
    // Save stores it and the form shows it stored.
    QCheckBox *abroad = Check(&w, "chkOutsideUK");
    QVERIFY(!abroad->isChecked());
    abroad->click();
    t.prompter.expect("Data has changed - please save or cancel", Answer::Ok, Buttons::Ok, Icon::Exclamation,
                      "Editing existing Donor");
    Button(&w, "cmdExit")->click();
    QVERIFY(w.isVisible());
    Button(&w, "cmdCancel")->click();
    QVERIFY(!abroad->isChecked());
    abroad->click();
    t.prompter.expect("No PostCode set - do you wish to continue?", Answer::Yes, Buttons::YesNo, Icon::Question,
                      "Editing existing Donor");
    Button(&w, "cmdInsert")->click();
    QVERIFY(LoadDonor(t.s.Db, 5)->outsideUK);
    Button(&w, "cmdCancel")->click(); // the form again from the stored donor
    QVERIFY(abroad->isChecked());
    // Only the dates edited: Exit closes without a word, and the change is lost.
    Type(&w, "txtStartDate", "1/1/2004");
    Button(&w, "cmdExit")->click();
    QVERIFY(!w.isVisible());
    QVERIFY(t.prompter.done());
    QCOMPARE(LoadDonor(t.s.Db, 5)->from, QDate(2003, 5, 1));
}

void tst_DonorForms::findWindow()
{
    TestSession t;
    t.s.Db.exec("INSERT INTO [Donors] ([Donor Number], [Surname], [PostCode]) VALUES (1, '100% Club', 'A1'), "
                "(2, '1000 Club', 'A2'), (3, 'Smith', 'B1'), (12, 'Jones', 'C1')");
    QWidget owner;
    qint32 chosen = 0;
    // As the user types the list follows; "%" matches itself; OK with one line takes it.
    WhenModal<frmFindDonor>([&](frmFindDonor *w) {
        auto *list = w->findChild<QListView *>("lstDonors");
        QCOMPARE(w->windowTitle(), QStringLiteral("Find Donor"));
        QCOMPARE(Numbers(list), (QList<qint32>{1, 2, 3, 12}));
        QTest::keyClicks(Box(w, "txtSurname"), "100%");
        QCOMPARE(Numbers(list), (QList<qint32>{1}));
        Button(w, "OKButton")->click();
    });
    chosen = FindDonorFor(t.s, &owner);
    QCOMPARE(chosen, 1);

    // Several lines and none selected: "No donor selected"; a selected line is taken.
    WhenModal<frmFindDonor>([&](frmFindDonor *w) {
        Button(w, "cmdClear")->click();
        auto *list = w->findChild<QListView *>("lstDonors");
        QCOMPARE(list->model()->rowCount(), 4);
        t.prompter.expect("No donor selected", Answer::Ok, Buttons::Ok, Icon::None);
        Button(w, "OKButton")->click();
        QVERIFY(w->isVisible());
        list->setCurrentIndex(list->model()->index(3, 0));
        Button(w, "OKButton")->click();
    });
    QCOMPARE(FindDonorFor(t.s, &owner), 12);
    // The close box leaves the last choice; Cancel gives -1.
    WhenModal<frmFindDonor>([&](frmFindDonor *w) { w->close(); });
    QCOMPARE(FindDonorFor(t.s, &owner), 12);
    WhenModal<frmFindDonor>([&](frmFindDonor *w) { Button(w, "CancelButton")->click(); });
    QCOMPARE(FindDonorFor(t.s, &owner), -1);
    QVERIFY(t.prompter.done());
}

void tst_DonorForms::mainWindowDonorCommands()
{
    TestSession t;
    frmMain w(t.s);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto *donations = w.menuBar()->findChild<QMenu *>("mnuDonations");
    auto *edit = w.findChild<QAction *>("mnuEditDonor");
    QVERIFY(!donations->menuAction()->isEnabled());
    QVERIFY(!edit->isEnabled());
    // Create New Donor, left without saving, still enables them.
    WhenModal<frmDonor>([](frmDonor *f) { Button(f, "cmdExit")->click(); });
    w.findChild<QAction *>("mnuCreateDonor")->trigger();
    QVERIFY(donations->menuAction()->isEnabled());
    QVERIFY(edit->isEnabled());

    t.prompter.expect("Please select a donor", Answer::Ok, Buttons::Ok, Icon::None);
    edit->trigger();
    t.prompter.expect("Please select a donor to delete", Answer::Ok, Buttons::Ok, Icon::Exclamation);
    w.findChild<QAction *>("mnuDeleteDonor")->trigger();
    QVERIFY(t.prompter.done());

    t.addDonor(1, "Adams", "Ann", "Mrs");
    t.addDonor(2, "Brown", "Bob", "Mr");
    Item(&w, "mnuSortRef")->trigger(); // refills the list
    // Find selects the line found; Delete asks and refills.
    WhenModal<frmFindDonor>([](frmFindDonor *f) {
        QTest::keyClicks(Box(f, "txtSurname"), "Bro");
        Button(f, "OKButton")->click();
    });
    w.findChild<QAction *>("mnuFindDonor")->trigger();
    QCOMPARE(w.donorList()->currentIndex().data(Qt::UserRole).toInt(), 2);
    t.prompter.expect("Are you sure you wish to delete Brown, Mr B?", Answer::Yes);
    w.findChild<QAction *>("mnuDeleteDonor")->trigger();
    QVERIFY(t.prompter.done());
    QCOMPARE(Numbers(w.donorList()), (QList<qint32>{1}));

    // Edit Donor Details opens the form on the selected donor.
    w.donorList()->setCurrentIndex(w.donorList()->model()->index(0, 0));
    qint32 shown = 0;
    WhenModal<frmDonor>([&](frmDonor *f) {
        shown = f->SelectedDonor;
        QCOMPARE(Box(f, "txtSurname")->text(), QStringLiteral("Adams"));
        Button(f, "cmdExit")->click();
    });
    edit->trigger();
    QCOMPARE(shown, 1);
    w.hide();
}

void tst_DonorForms::oneOffFirstSave()
{
    TestSession t;
    t.setRate(2005, 22);
    t.addDonor(41, "Earlier");
    frmNewOneOff w(t.s);
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QCOMPARE(w.windowTitle(), QStringLiteral("One-off donation"));
    QVERIFY(w.findChild<QWidget *>("chkDuplicate"));
    Type(&w, "txtSurname", "newman");
    Type(&w, "txtPostCode", "zz9 9zz");
    QCOMPARE(Box(&w, "txtSalutation")->text(), QStringLiteral(" Newman"));
    QCOMPARE(Box(&w, "txtPostCode")->text(), QStringLiteral("ZZ9 9ZZ"));
    Type(&w, "txtDate", "1/2/05");
    Type(&w, "txtFund", "");
    Type(&w, "txtAmount", "100");
    t.prompter.expect("OK to add new donor number 000042?", Answer::Yes, Buttons::YesNo, Icon::None);
    Button(&w, "cmdSave")->click(); // the amount box's rule runs first
    QVERIFY(t.prompter.done());
    QCOMPARE(Box(&w, "txtReference")->text(), QStringLiteral("000042"));
    QVERIFY(Box(&w, "txtAmount")->text().isEmpty());
    QCOMPARE(t.s.Db.scalar("SELECT [Fund] FROM [Donations] WHERE [Donor Number] = 42").toString(),
             QStringLiteral("General"));
    Button(&w, "cmdCancel")->click();
    QVERIFY(Box(&w, "txtReference")->text().isEmpty());
}

QTEST_MAIN(tst_DonorForms)
void tst_DonorForms::nameAndAddressBoxes_data()
{
    // The two windows share their name and address rows but not every limit: the donor form
    // cuts a title at 4 letters and the address lines at the register's widths, the one-off
    // window a title at 10 and the first names at 32. -1: the box's own limit.
    QTest::addColumn<bool>("oneOff");
    QTest::addColumn<QString>("box");
    QTest::addColumn<int>("maxLength");
    QTest::addColumn<QString>("tip"); // "" none
    const QString postcodeTip = QStringLiteral("The Inland Revenue require a postcode to be recorded for all donors");
    const QString titleTip = QStringLiteral(
        "Enter title (Mr, Mrs, etc.). Title field must be four characters or less and must contain only letters.");
    const struct {
        const char *box;
        int donor, oneOff;
    } rows[] = {{"txtReference", -1, -1},  {"txtTitle", 4, 10},         {"txtSurname", 35, 35},
                {"txtFirstNames", -1, 32}, {"txtSalutation", 255, 255}, {"txtAddress1", 30, -1},
                {"txtAddress2", 31, -1},   {"txtAddress3", 29, -1},     {"txtTown", 27, 27},
                {"txtPostCode", 10, 10}};
    for (const auto &r : rows) {
        const QString box = QLatin1String(r.box);
        const QString tip = box == "txtPostCode" ? postcodeTip : QString();
        QTest::addRow("donor form %s", r.box) << false << box << r.donor << (box == "txtTitle" ? titleTip : tip);
        QTest::addRow("one-off %s", r.box) << true << box << r.oneOff << tip;
    }
}

void tst_DonorForms::nameAndAddressBoxes()
{
    QFETCH(bool, oneOff);
    QFETCH(QString, box);
    QFETCH(int, maxLength);
    QFETCH(QString, tip);
    TestSession t;
    t.s.AddressLine1Width = 30;
    t.s.AddressLine2Width = 31;
    t.s.AddressLine3Width = 29;
    t.s.TownWidth = 27;
    std::unique_ptr<QWidget> w(oneOff ? static_cast<QWidget *>(new frmNewOneOff(t.s)) : new frmDonor(t.s));
    QLineEdit *b = Child<QLineEdit>(w.get(), box);
    QCOMPARE(b->maxLength(), maxLength < 0 ? QLineEdit().maxLength() : maxLength);
    QCOMPARE(b->toolTip(), tip);
    // The postcode takes capitals as typed in both.
    if (box == "txtPostCode") {
        w->show();
        b->setFocus();
        QTest::keyClicks(b, "ab1 2cd");
        QCOMPARE(b->text(), QStringLiteral("AB1 2CD"));
    }
}

#include "tst_donorforms.moc"
