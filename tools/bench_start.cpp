// Starting on a large register: the click on the welcome window until the main window shows
// its list, and the whole start, from the process starting to the main window drawn with its
// list (the welcome clicked as soon as it is up). Each beside plain Qt and SQLite showing the
// same list in a window.
#include "tools/bench.h"
#include "app/base/DonorList.h"
#include "app/shell/Program.h"
#include "app/shell/frmMain.h"
#include "app/shell/frmWelcome.h"
#include "engine/core/Settings.h"
#include "engine/core/Session.h"
#include "engine/donors/DonorList.h"
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListView>
#include <QMainWindow>
#include <QMouseEvent>
#include <QProcess>
#include <QStringListModel>
#include <QTimer>
#include <sqlite3.h>
#include <cstdio>

namespace quill::bench {

QString CopyInFolder(const Context &c, const QString &name)
{
    const QString dir = c.workDir + QLatin1Char('/') + name;
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    const QString path = dir + QStringLiteral("/quillbook.mdb");
    if (!QFile::copy(c.largeDb, path))
        qFatal("cannot copy the large database");
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return dir;
}

namespace {

void Click(QWidget *w)
{
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QApplication::sendEvent(w, &release);
}

// Processes events until done() holds (at most 30 s).
void WaitFor(const std::function<bool()> &done)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 30000)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Tells when a list view has drawn its lines once since arm().
struct Painted : QObject {
    bool seen = false;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            seen = true;
        return false;
    }
};

// The lines that fit in the view's height, read by number and built as Qt strings.
QStringList PlainLines(sqlite3 *raw, const std::vector<qint32> &numbers, int count)
{
    QStringList lines;
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(raw,
                       "SELECT [Donor Number],[One Off?],[Declaration?],[Surname]||', '||[Title]||' '||[First Names],"
                       "[Address Line 1]||', '||[Town or County]||'  '||[PostCode] FROM [Donors] WHERE [Donor Number] "
                       "= ?",
                       -1, &st, nullptr);
    for (int i = 0; i < count && size_t(i) < numbers.size(); ++i) {
        sqlite3_bind_int(st, 1, numbers[size_t(i)]);
        if (sqlite3_step(st) == SQLITE_ROW)
            lines << DonorListText(sqlite3_column_int(st, 0), sqlite3_column_int(st, 1) != 0,
                                   sqlite3_column_int(st, 2) != 0,
                                   QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 3))),
                                   QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 4))));
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    return lines;
}

std::vector<qint32> PlainNumbers(sqlite3 *raw)
{
    std::vector<qint32> numbers;
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(raw, "SELECT [Donor Number] FROM [Donors] ORDER BY [Donor Number]", -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW)
        numbers.push_back(sqlite3_column_int(st, 0));
    sqlite3_finalize(st);
    return numbers;
}

// A plain main window with a list of the donors' lines on screen, shown and drawn.
void ShowPlainWindow(sqlite3 *raw, QMainWindow &w)
{
    auto *view = new QListView(&w);
    view->setFont(ListFont());
    view->setUniformItemSizes(true);
    w.setCentralWidget(view);
    w.resize(1000, 700);
    auto *model = new QStringListModel(view);
    model->setStringList(PlainLines(raw, PlainNumbers(raw), 700 / std::max(1, view->fontMetrics().height()) + 1));
    view->setModel(model);
    Painted painted;
    view->viewport()->installEventFilter(&painted);
    w.show();
    WaitFor([&] { return painted.seen; });
    view->viewport()->removeEventFilter(&painted);
}

void welcomeClickSection(Context &c)
{
    const QString dir = CopyInFolder(c, QStringLiteral("welcome"));
    Session s;
    s.DatabasePath = dir + QStringLiteral("/quillbook.mdb");
    s.Db.open(s.DatabasePath);
    LoadOptions(s);
    sqlite3 *raw = nullptr;
    sqlite3_open_v2(s.DatabasePath.toUtf8().constData(), &raw, SQLITE_OPEN_READONLY, nullptr);

    const auto ours = [&] {
        // Untimed: the welcome window up, and everything it does while it shows.
        auto *welcome = new frmWelcome(s);
        welcome->show();
        QElapsedTimer up;
        up.start();
        WaitFor([&] { return up.elapsed() > 300; });
        QElapsedTimer t;
        t.start();
        Click(welcome);
        frmMain *main = welcome->mainWindow();
        Painted painted;
        main->donorList()->viewport()->installEventFilter(&painted);
        WaitFor([&] { return main->isVisible() && painted.seen; });
        const double ms = t.nsecsElapsed() / 1e6;
        main->donorList()->viewport()->removeEventFilter(&painted);
        main->endProgram();
        QApplication::processEvents();
        delete welcome;
        return ms;
    };
    const auto base = [&] {
        QElapsedTimer t;
        t.start();
        QMainWindow w;
        ShowPlainWindow(raw, w);
        return t.nsecsElapsed() / 1e6;
    };
    std::vector<double> a, b;
    for (int i = 0; i < c.runs; ++i) {
        a.push_back(ours());
        b.push_back(base());
    }
    Report(QStringLiteral("Click on the welcome window -> main window drawn with its list, %1 donors").arg(c.donors),
           FromRounds(a, b), QStringLiteral("a plain window made and drawn with the lines on screen"), Goal{250, 0});
    sqlite3_close(raw);
    s.Db.close();
    QDir(dir).removeRecursively();
}

// The whole start in a process of its own: from starting it to the line it prints once the
// main window has drawn its list.
double TimeChild(const QString &mode, const QString &dir)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer t;
    t.start();
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--start-child"), mode, dir});
    QByteArray out;
    while (!out.contains("shown") && p.state() != QProcess::NotRunning && t.elapsed() < 60000) {
        p.waitForReadyRead(50);
        out += p.readAllStandardOutput();
    }
    const double ms = t.nsecsElapsed() / 1e6;
    if (!out.contains("shown"))
        qFatal("the %s start did not show its window: %s", qPrintable(mode), out.constData());
    if (!p.waitForFinished(120000))
        p.kill();
    return ms;
}

void startSection(Context &c)
{
    const QString dir = CopyInFolder(c, QStringLiteral("start"));
    // The empty template beside the program is not needed: the database is there.
    TimeChild(QStringLiteral("program"), dir); // the first start may store statistics: not timed
    // In turn, each figure up to the window drawn: the end of the process (the program's closing
    // work, its background check of the file) is not part of the start.
    std::vector<double> a, b;
    for (int i = 0; i < c.runs; ++i) {
        a.push_back(TimeChild(QStringLiteral("program"), dir));
        b.push_back(TimeChild(QStringLiteral("plain"), dir));
    }
    const Timed t = FromRounds(a, b);
    Report(QStringLiteral("Process start -> main window drawn with its list (welcome clicked at once), %1 donors")
               .arg(c.donors),
           t, QStringLiteral("a plain Qt process opening the file and drawing the same lines"));
    QDir(dir).removeRecursively();
}

Registrar welcomeClick("welcomeclick", welcomeClickSection);
Registrar start("start", startSection);

} // namespace

int StartChild(QApplication &app, const QString &mode, const QString &dir)
{
    QDir::setCurrent(dir);
    if (mode == QLatin1String("plain")) {
        sqlite3 *raw = nullptr;
        sqlite3_open_v2("quillbook.mdb", &raw, SQLITE_OPEN_READONLY, nullptr);
        QMainWindow w;
        ShowPlainWindow(raw, w);
        std::printf("shown\n");
        std::fflush(stdout);
        sqlite3_close(raw);
        return 0;
    }
    // The real program: the welcome clicked once it is up and everything it started while
    // showing has run; "shown" once the main window has drawn its list, then the program ends.
    struct Watch : QObject {
        bool clicked = false, done = false;
        bool eventFilter(QObject *o, QEvent *e) override
        {
            if (!clicked && e->type() == QEvent::Show) {
                if (auto *w = qobject_cast<frmWelcome *>(o)) {
                    clicked = true;
                    QTimer::singleShot(0, w, [w] { QTimer::singleShot(0, w, [w] { Click(w); }); });
                }
            }
            if (!done && e->type() == QEvent::Paint) {
                auto *widget = qobject_cast<QWidget *>(o);
                auto *main = widget ? qobject_cast<frmMain *>(widget->window()) : nullptr;
                if (main && widget == main->donorList()->viewport()) {
                    done = true;
                    QTimer::singleShot(0, main, [main] {
                        std::printf("shown\n");
                        std::fflush(stdout);
                        main->endProgram();
                    });
                }
            }
            return false;
        }
    } watch;
    app.installEventFilter(&watch);
    return RunProgram(app);
}

} // namespace quill::bench
