// The main window's donor list: a whole refill as the window does it on every return to it.
#include "tools/bench.h"
#include "app/base/DonorList.h"
#include "engine/core/Session.h"
#include <QApplication>
#include <QListView>
#include <sqlite3.h>

namespace quill::bench {
namespace {

void mainListSection(Context &c)
{
    Session s;
    s.Db.open(c.largeDb, Database::Mode::ReadOnly);
    QListView list;
    list.resize(1000, 700);
    list.show();
    QApplication::processEvents();
    int rows = 0;
    for (const QString &order : {QStringLiteral("Reference"), QStringLiteral("Surname")}) {
        s.SortOrder = order;
        const double ms = BestOf(3, [&] {
            FillDonorList(&list, s, 3);
            list.repaint(); // the lines on screen drawn too
            rows = list.model()->rowCount();
        });
        // Baseline: plain SQLite reading the same rows in the same order.
        sqlite3 *raw = nullptr;
        sqlite3_open_v2(c.largeDb.toUtf8().constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
        const double base = BestOf(3, [&] {
            sqlite3_stmt *st = nullptr;
            const QByteArray sql = QByteArray("SELECT [Donor Number],[One Off?],[Declaration?],[Title],[Surname],"
                                              "[First Names],[Address Line 1],[Address Line 2],[Address Line 3],"
                                              "[Town or County],[PostCode] FROM [Donors] ORDER BY ")
                                 + (order == QLatin1String("Surname") ? "[Surname],[First Names]" : "[Donor Number]");
            sqlite3_prepare_v2(raw, sql.constData(), -1, &st, nullptr);
            while (sqlite3_step(st) == SQLITE_ROW)
                for (int i = 0; i < 11; ++i)
                    sqlite3_column_text(st, i);
            sqlite3_finalize(st);
        });
        sqlite3_close(raw);
        Report(QStringLiteral("Main window list refill, %1 donors, by %2").arg(rows).arg(order.toLower()), ms, base);
    }
}

Registrar mainList("mainlist", mainListSection);

} // namespace
} // namespace quill::bench
