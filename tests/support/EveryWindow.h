/*
 * Lists each window as a tag and a factory taking the session. A factory that needs data first
 * writes it through the session, then builds the window with new and returns it. A test sets up
 * the register with EveryWindowRegister, then calls each row's make in the order the rows were
 * pushed. Both functions are inline, so the header can be included by more than one test.
 */
#pragma once
// Every window of the program, made the way a test opens it, on a register with one donor
// (number 1, Smith) and one fund (Roof) besides the template's. The keyboard and the
// accessibility tests walk this one table. Header only: the support library has no widgets.
#include "tests/support/TestSession.h"
#include "app/admin/frmAbout.h"
#include "app/admin/frmBackRest.h"
#include "app/admin/frmFunds.h"
#include "app/base/HelpWindow.h"
#include "app/claims/frmCleanUpTax.h"
#include "app/claims/frmCollections.h"
#include "app/claims/frmOldTaxClaims.h"
#include "app/claims/frmScheduleChecks.h"
#include "app/claims/frmTaxRate.h"
#include "app/claims/frmTaxStatus.h"
#include "app/claims/frmTopUpSettings.h"
#include "app/claims/frmUnReconcile.h"
#include "app/claims/frmViewTaxNew.h"
#include "app/core/frmInitialise.h"
#include "app/core/frmOptions.h"
#include "app/donations/frmAcknowledge.h"
#include "app/donations/frmAmendDonation.h"
#include "app/donations/frmDonation.h"
#include "app/donations/frmNewSmallDonation.h"
#include "app/donations/frmStatements.h"
#include "app/donations/frmViewDonations.h"
#include "app/donations/frmViewSmallDonations.h"
#include "app/donors/frmDonor.h"
#include "app/donors/frmFindDonor.h"
#include "app/donors/frmNewOneOff.h"
#include "app/regular/frmAmendRegularDonation.h"
#include "app/regular/frmDoRegularDonations.h"
#include "app/regular/frmRegularDonations.h"
#include "app/shell/frmMain.h"
#include "app/shell/frmWelcome.h"
#include "engine/core/Settings.h"
#include "engine/donations/AmendDonation.h"
#include "engine/online/OnlineSettings.h"
#include <QSqlQuery>
#include <functional>
#include <vector>

namespace quill::test {

using MakeWindow = std::function<QWidget *(Session &)>;

// One data row: `tag` names it and `make` returns the window built with new; nothing here deletes
// it.
struct WindowRow {
    const char *tag;
    MakeWindow make;
};

// The register every row starts from.
inline void EveryWindowRegister(TestSession &t)
{
    // Donor 1 and the Roof fund are the records that the editing-donor, amend regular donation and
    // amend donation rows refer to.
    t.addDonor(1, QStringLiteral("Smith"));
    t.s.Db.exec(QStringLiteral("INSERT INTO [Funds] ([Fund Name]) VALUES ('Roof')"));
}

inline std::vector<WindowRow> EveryWindow()
{
    std::vector<WindowRow> rows;

    rows.push_back({"charity details", MakeWindow([](Session &s) { return new frmInitialise(s); })});
    // Another regulator: its name box is open too.
    rows.push_back({"charity details, another regulator", MakeWindow([](Session &s) {
                        SetParameter(s.Db, OnlineParam::Regulator, QStringLiteral("Jersey Charity Commissioner"));
                        return new frmInitialise(s);
                    })});
    rows.push_back({"options", MakeWindow([](Session &s) { return new frmOptions(s); })});
    rows.push_back({"funds", MakeWindow([](Session &s) { return new frmFunds(s); })});
    rows.push_back({"backup and restore", MakeWindow([](Session &s) { return new frmBackRest(s); })});
    rows.push_back({"about", MakeWindow([](Session &s) { return new frmAbout(s); })});
    rows.push_back({"welcome", MakeWindow([](Session &s) { return new frmWelcome(s); })});
    rows.push_back({"tax rate", MakeWindow([](Session &s) {
                        s.Db.exec(
                            QStringLiteral("INSERT INTO [Tax Rates] ([Year Ended], [Tax Rate]) VALUES (2005, 22)"));
                        return new frmTaxRate(s);
                    })});
    rows.push_back({"tax status", MakeWindow([](Session &s) { return new frmTaxStatus(s); })});
    rows.push_back({"claim", MakeWindow([](Session &s) {
                        SetParameter(s.Db, Param::TaxStatus, QStringLiteral("Trust"));
                        return new frmViewTaxNew(s);
                    })});
    rows.push_back({"claim schedule checks", MakeWindow([](Session &s) {
                        // The review is static, so it outlives this call and is shared by every
                        // call. Each call rewrites its fields before passing it on: one failing
                        // row, two good ones, a £20 aggregated-gift limit and one Postcode problem
                        // for Smith.
                        static ScheduleReview review;
                        review.failingRows = 1;
                        review.goodRows = 2;
                        review.aggregatedGiftLimit = Money::fromPounds(20);
                        review.problems = {{QStringLiteral("Smith, J (donor 1)"), QDate(2005, 1, 2),
                                            Money::fromPounds(5), ScheduleRule::Postcode}};
                        return new frmScheduleChecks(s, review);
                    })});
    rows.push_back({"old tax claims", MakeWindow([](Session &s) { return new frmOldTaxClaims(s); })});
    rows.push_back({"unreconcile", MakeWindow([](Session &s) {
                        // Every donation in the register is marked claimed on 1 January 2005
                        // before the window opens.
                        s.Db.exec(
                            QStringLiteral("UPDATE [Donations] SET [Claimed?] = -1, [Date Claimed] = '2005-01-01'"));
                        return new frmUnReconcile(s);
                    })});
    rows.push_back({"clean up tax", MakeWindow([](Session &s) { return new frmCleanUpTax(s); })});
    rows.push_back({"collections", MakeWindow([](Session &s) {
                        Collection c;
                        c.date = QDate(2004, 12, 5);
                        c.amount = Money::fromPounds(40);
                        // The £40 collection dated 5 December 2004 is added through AddCollection,
                        // not through raw SQL.
                        AddCollection(s.Db, c);
                        return new frmCollections(s);
                    })});
    rows.push_back({"top-up settings", MakeWindow([](Session &s) {
                        TopUpSettings settings;
                        settings.connected = true;
                        settings.buildings = {{0, QStringLiteral("Village Hall"), QStringLiteral("Mill Lane"),
                                               QStringLiteral("AB1 2CD")}};
                        settings.charities = {{0, QStringLiteral("Mill Trust"), QStringLiteral("AB12345")}};
                        // Stored as connected, with one building and one charity, before
                        // frmTopUpSettings is built.
                        StoreTopUpSettings(s.Db, settings);
                        return new frmTopUpSettings(s);
                    })});
    rows.push_back({"new donor", MakeWindow([](Session &s) { return new frmDonor(s); })});
    rows.push_back({"editing a donor", MakeWindow([](Session &s) {
                        auto *w = new frmDonor(s);
                        // Without these two fields the form would be the same as the new donor
                        // row; they switch it to editing donor 1 from the register.
                        w->InsertingDonor = false;
                        w->SelectedDonor = 1;
                        return w;
                    })});
    rows.push_back({"find donor", MakeWindow([](Session &s) { return new frmFindDonor(s); })});
    rows.push_back({"one-off donation", MakeWindow([](Session &s) { return new frmNewOneOff(s); })});
    rows.push_back({"main", MakeWindow([](Session &s) { return new frmMain(s); })});
    rows.push_back({"new aggregated donation", MakeWindow([](Session &s) { return new frmNewSmallDonation(s); })});
    rows.push_back({"aggregated donations", MakeWindow([](Session &s) { return new frmViewSmallDonations(s); })});
    rows.push_back({"acknowledge", MakeWindow([](Session &s) { return new frmAcknowledge(s); })});
    rows.push_back({"annual statements", MakeWindow([](Session &s) { return new frmStatements(s); })});
    rows.push_back({"regular donations", MakeWindow([](Session &s) { return new frmDoRegularDonations(s); })});
    rows.push_back({"regular donation set-up", MakeWindow([](Session &s) { return new frmRegularDonations(s); })});
    rows.push_back({"amend regular donation", MakeWindow([](Session &s) {
                        s.Db.exec(QStringLiteral(
                            "INSERT INTO [Regular Donations] ([RD Reference], [Donor Number], [Next Payment], "
                            "[Interval], [Amount]) VALUES (1, 1, '2005-03-15', 'm', 100000)"));
                        auto *w = new frmAmendRegularDonation(s);
                        w->setPlan(1);
                        return w;
                    })});
    rows.push_back({"batch entry", MakeWindow([](Session &s) { return new frmDonation(s); })});
    rows.push_back({"view donations", MakeWindow([](Session &s) { return new frmViewDonations(s); })});
    rows.push_back(
        {"amend donation", MakeWindow([](Session &s) {
             s.Db.exec(QStringLiteral("INSERT INTO [Donations] ([Donation Number], [Donor Number], [Date], [Tax Year], "
                                      "[Fund], [Amount], [Tax Recoverable], [Claimed?], [Acknowledged?]) "
                                      "VALUES (1, 1, '2004-05-01', 2005, 'Roof', 10000, 0, 0, 0)"));
             auto *w = new frmAmendDonation(s);
             // LoadDonation's result is dereferenced without a check, so donation 1, for donor 1
             // in the Roof fund, is inserted first.
             w->setRS(*LoadDonation(s.Db, 1));
             return w;
         })});
    rows.push_back({"help", MakeWindow([](Session &) {
                        // The help window takes no session; it is opened on the Funds topic under
                        // Admin.
                        auto *h = new HelpWindow;
                        h->showTopic(QStringLiteral("/Admin/Funds"));
                        return h;
                    })});
    // Rows come back in the order they were pushed, which is the order a test walks them.
    return rows;
}

} // namespace quill::test
