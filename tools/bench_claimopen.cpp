// The claim window opened for the first time in a program just started: a process of its own
// with its main window up and the database open but none of the claim read yet (a cold
// connection), from the menu command to the claim window drawn with its periods. Beside a plain
// process doing the same reads through SQLite's own interface and drawing the same lines in a
// plain dialog. Child modes: "program", "plain", and for the breakdown "engine" (the reads
// alone), "topups" (the top-ups alone) and "dialog" (a plain dialog alone).
#include "tools/bench.h"
#include "app/base/DonorList.h"
#include "app/claims/frmViewTaxNew.h"
#include "engine/claims/ClaimLines.h"
#include "engine/claims/ClaimSelection.h"
#include "engine/claims/ClaimTopUps.h"
#include "engine/claims/TaxStatus.h"
#include "engine/core/Dates.h"
#include "engine/core/Options.h"
#include "engine/core/Session.h"
#include "engine/core/Settings.h"
#include "engine/core/TaxRules.h"
#include <QSqlQuery>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QMainWindow>
#include <QProcess>
#include <QStringListModel>
#include <QVBoxLayout>
#include <sqlite3.h>
#include <cstdio>

namespace quill::bench {

namespace {

const QDate kToday(2026, 12, 14);

const char *kSums = "SELECT sum(d.[Amount]), sum(d.[Tax Recoverable]), min(d.[Date]), max(d.[Date]) FROM [Donations] d "
                    "JOIN [Donors] o ON o.[Donor Number] = d.[Donor Number] WHERE d.[Date] >= max(?1, ?3) AND "
                    "d.[Date] <= min(?2, ?4) AND d.[Claimed?] = 0 AND ((o.[Declaration?] <> 0 AND d.[Date] >= "
                    "o.[Declaration From] AND d.[Date] <= o.[Declaration To]) OR o.[One Off?] <> 0)";

// Processes events until the widget has painted once.
void ShowAndWait(QWidget *w)
{
    struct Painted : QObject {
        bool seen = false;
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::Paint)
                seen = true;
            return false;
        }
    } painted;
    w->installEventFilter(&painted);
    w->show();
    QElapsedTimer t;
    t.start();
    while (!painted.seen && t.elapsed() < 30000)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    w->removeEventFilter(&painted);
}

// What a program just started has on screen: a main window with its list of donors, in the
// lists' own font (its first use in a process looks the font up).
void MainWindowUp(QMainWindow &main)
{
    auto *list = new QListView(&main);
    list->setFont(ListFont());
    list->setModel(new QStringListModel(QStringList(50, QStringLiteral("1234 Surname, Mrs Anne")), list));
    main.setCentralWidget(list);
    main.resize(800, 600);
    ShowAndWait(&main);
}

double TimeChild(const QString &mode, const QString &path)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--claim-child"), mode, path});
    if (!p.waitForFinished(120000))
        qFatal("the %s claim child did not finish", qPrintable(mode));
    bool ok = false;
    const double ms = QString::fromLatin1(p.readAllStandardOutput()).trimmed().toDouble(&ok);
    if (!ok)
        qFatal("the %s claim child printed no time", qPrintable(mode));
    return ms;
}

void claimOpenSection(Context &c)
{
    const QString dir = CopyInFolder(c, QStringLiteral("claimopen"));
    const QString path = dir + QStringLiteral("/quillbook.mdb");
    {
        // The claim needs a tax status (the program asks for one the first time).
        Database db;
        db.open(path);
        SetParameter(db, Param::TaxStatus, QStringLiteral("Trust"));
        // A church's Sunday plate for the last three tax years, none of it claimed: the window
        // works out the top-ups of each year as well.
        Transaction t(db);
        db.exec(QStringLiteral("DELETE FROM [Collections]"));
        QSqlQuery add = db.prepare(QStringLiteral("INSERT INTO [Collections] ([Date], [Tax Year], [Amount], [Kind], "
                                                  "[Claimed?]) VALUES (?, ?, ?, 'cash', 0)"));
        for (QDate d = QDate(2024, 4, 7); d <= kToday; d = d.addDays(7))
            db.run(add, {DateToDb(d), TaxYearOf(d), Money::fromPounds(40 + d.dayOfYear() % 50).toDb()});
        t.commit();
    }
    TimeChild(QStringLiteral("program"), path); // statistics the first opening may store: not timed
    std::vector<double> a, b;
    // Alternating, each side first in turn.
    for (int i = 0; i < c.runs; ++i) {
        if (i % 2 == 0) {
            a.push_back(TimeChild(QStringLiteral("program"), path));
            b.push_back(TimeChild(QStringLiteral("plain"), path));
        } else {
            b.push_back(TimeChild(QStringLiteral("plain"), path));
            a.push_back(TimeChild(QStringLiteral("program"), path));
        }
    }
    Report(QStringLiteral("Claim window, first opening in a program just started (cold connection): the command "
                          "-> the window drawn with its periods"),
           FromRounds(a, b),
           QStringLiteral("a plain process: the same sums through SQLite's interface, shown in a plain dialog"),
           Goal{200, 0});
    // Where the time goes: the engine's reads alone on the cold connection, and a plain dialog
    // alone (the first dialog of a process).
    std::vector<double> engine, topUps, dialog;
    for (int i = 0; i < c.runs; ++i) {
        engine.push_back(TimeChild(QStringLiteral("engine"), path));
        topUps.push_back(TimeChild(QStringLiteral("topups"), path));
        dialog.push_back(TimeChild(QStringLiteral("dialog"), path));
    }
    Note(QStringLiteral("  of which the claim's reads on a cold connection"), StatsOf(engine));
    Note(QStringLiteral("  the top-ups on small donations (three years of collections), on a cold connection"),
         StatsOf(topUps));
    Note(QStringLiteral("  a first plain dialog alone, no reads"), StatsOf(dialog));
    QDir(dir).removeRecursively();
}

QUILL_BENCH_SECTION("claimopen", claimOpenSection);

} // namespace

int ClaimChild(QApplication &, const QString &mode, const QString &path)
{
    QMainWindow main;
    double ms = 0;
    if (mode == QLatin1String("plain") || mode == QLatin1String("dialog")) {
        sqlite3 *raw = nullptr;
        sqlite3_open_v2(path.toUtf8().constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
        MainWindowUp(main);
        QElapsedTimer t;
        t.start();
        Quiet quiet;
        const ClaimPeriods periods = ClaimPeriodsFor(QStringLiteral("Trust"), {}, kToday, quiet);
        QStringList lines;
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(raw, kSums, -1, &st, nullptr);
        for (int i = 0; i < (mode == QLatin1String("dialog") ? 0 : periods.PeriodCount()); ++i) {
            const QByteArray from = DateToDb(QDate(2000, 4, 6)).toString().toUtf8(),
                             to = DateToDb(kToday).toString().toUtf8(),
                             ps = DateToDb(periods.PeriodStart[i]).toString().toUtf8(),
                             pe = DateToDb(periods.PeriodEnd[i]).toString().toUtf8();
            sqlite3_bind_text(st, 1, from.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 2, to.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 3, ps.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 4, pe.constData(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(st) == SQLITE_ROW)
                lines << QString::number(sqlite3_column_int64(st, 0)) + u' ' +
                             QString::number(sqlite3_column_int64(st, 1));
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        QDialog d(&main);
        auto *layout = new QVBoxLayout(&d);
        auto *list = new QListWidget(&d);
        list->addItems(lines);
        layout->addWidget(new QLabel(QStringLiteral("Claim periods"), &d));
        layout->addWidget(list);
        ShowAndWait(&d);
        ms = t.nsecsElapsed() / 1e6;
        sqlite3_close(raw);
    } else {
        Session s;
        Quiet quiet;
        s.prompter = &quiet;
        s.Today = kToday;
        s.DatabasePath = path;
        s.Db.open(path);
        LoadOptions(s);
        MainWindowUp(main);
        QElapsedTimer t;
        t.start();
        if (mode == QLatin1String("engine")) {
            const ClaimPeriods periods = ClaimPeriodsFor(QStringLiteral("Trust"), {}, kToday, quiet);
            ReadClaimOverview(s.Db, periods, SchemeStart(), kToday);
            ms = t.nsecsElapsed() / 1e6;
        } else if (mode == QLatin1String("topups")) {
            const ClaimPeriods periods = ClaimPeriodsFor(QStringLiteral("Trust"), {}, kToday, quiet);
            PreviewClaimTopUps(s.Db, periods, SchemeStart(), kToday, kToday);
            ms = t.nsecsElapsed() / 1e6;
        } else {
            frmViewTaxNew w(s, &main);
            ShowAndWait(&w);
            ms = t.nsecsElapsed() / 1e6;
        }
    }
    std::printf("%.3f\n", ms);
    std::fflush(stdout);
    return 0;
}

} // namespace quill::bench
