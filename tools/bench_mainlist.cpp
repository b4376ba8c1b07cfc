// The main window's donor list on a large register: a refill as the window does it (the donor
// numbers in the list's order, then the lines on screen built as the view draws them), beside
// plain SQLite and Qt doing the same: the same key query, the same lines built as Qt strings
// and drawn in a list view.
#include "tools/bench.h"
#include "app/base/DonorList.h"
#include "app/base/LineList.h"
#include "engine/core/Session.h"
#include "engine/donors/DonorList.h"
#include "engine/core/NameOrder.h"
#include <QApplication>
#include <QListView>
#include <QStringListModel>
#include <memory>
#include <sqlite3.h>

namespace quill::bench {
namespace {

QString Text(sqlite3_stmt *st, int col)
{
    const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(st, col));
    return p ? QString::fromUtf8(p, sqlite3_column_bytes(st, col)) : QString();
}

void mainListSection(Context &c)
{
    Session s;
    s.Db.open(c.largeDb, Database::Mode::ReadOnly);
    // The main window's list, made as the window makes it.
    const std::unique_ptr<QListView> made(NamedLineList(nullptr, QStringLiteral("lstDonors"), QStringLiteral("Donors"),
                                                        QAbstractItemView::SingleSelection));
    QListView &list = *made;
    list.resize(1000, 700);
    list.show();
    QListView plain;
    plain.resize(1000, 700);
    plain.setFont(ListFont());
    plain.setUniformItemSizes(true);
    auto *plainModel = new QStringListModel(&plain);
    plain.setModel(plainModel);
    plain.show();
    QApplication::processEvents();

    sqlite3 *raw = nullptr;
    sqlite3_open_v2(c.largeDb.toUtf8().constData(), &raw, SQLITE_OPEN_READONLY, nullptr);

    for (const QString &order : {QStringLiteral("Reference"), QStringLiteral("Surname")}) {
        s.SortOrder = order;
        int rows = 0;
        const auto ours = [&] {
            FillDonorList(&list, s, AllDonors);
            list.repaint(); // the lines on screen read, built and drawn
            rows = list.model()->rowCount();
        };
        // Plain: the ordered numbers from the same index, then the lines that fit on screen read
        // by number, built as Qt strings in the same layout, and drawn.
        const QByteArray keys = QByteArray("SELECT [Donor Number] FROM [Donors] ORDER BY ") +
                                (order == QLatin1String("Surname") ? "[Surname],[First Names]" : "[Donor Number]");
        // By surname the list is in a reader's order (case, accents and punctuation set aside),
        // which no index holds: the same-work baseline reads the names from the same index and
        // sorts them by the same key; the byte-order query is reported beside it.
        const bool readerOrder = order == QLatin1String("Surname");
        const auto readNumbers = [&](bool sameWork) {
            std::vector<qint32> numbers;
            sqlite3_stmt *st = nullptr;
            if (!sameWork) {
                sqlite3_prepare_v2(raw, keys.constData(), -1, &st, nullptr);
                while (sqlite3_step(st) == SQLITE_ROW)
                    numbers.push_back(sqlite3_column_int(st, 0));
                sqlite3_finalize(st);
                return numbers;
            }
            sqlite3_prepare_v2(raw,
                               "SELECT [Donor Number],[Surname],[First Names] FROM [Donors] ORDER BY [Surname],[First "
                               "Names]",
                               -1, &st, nullptr);
            std::vector<std::pair<std::string, qint32>> named;
            while (sqlite3_step(st) == SQLITE_ROW) {
                std::string key;
                AppendNameKey(key, reinterpret_cast<const char *>(sqlite3_column_text(st, 1)),
                              size_t(sqlite3_column_bytes(st, 1)));
                key += kNameKeySeparator;
                AppendNameKey(key, reinterpret_cast<const char *>(sqlite3_column_text(st, 2)),
                              size_t(sqlite3_column_bytes(st, 2)));
                named.emplace_back(std::move(key), sqlite3_column_int(st, 0));
            }
            sqlite3_finalize(st);
            std::stable_sort(named.begin(), named.end(),
                             [](const auto &a, const auto &b) { return a.first < b.first; });
            for (const auto &n : named)
                numbers.push_back(n.second);
            return numbers;
        };
        const auto baseWith = [&](bool sameWork) {
            const std::vector<qint32> numbers = readNumbers(sameWork);
            sqlite3_stmt *st = nullptr;
            const int onScreen =
                std::min<int>(int(numbers.size()),
                              plain.viewport()->height() / std::max(1, plain.fontMetrics().height()) + 1);
            QStringList lines;
            sqlite3_prepare_v2(raw,
                               "SELECT [Donor Number],[One Off?],[Declaration?],[Title],[Surname],[First Names],"
                               "[Address Line 1],[Address Line 2],[Address Line 3],[Town or County],[PostCode] "
                               "FROM [Donors] WHERE [Donor Number] = ?",
                               -1, &st, nullptr);
            for (int i = 0; i < onScreen; ++i) {
                sqlite3_bind_int(st, 1, numbers[size_t(i)]);
                if (sqlite3_step(st) == SQLITE_ROW) {
                    QString address;
                    for (int col = 6; col <= 8; ++col)
                        if (const QString part = Text(st, col); !part.isEmpty())
                            address += part + QStringLiteral(", ");
                    address += Text(st, 9) + QStringLiteral("  ") + Text(st, 10);
                    lines << DonorListText(sqlite3_column_int(st, 0), sqlite3_column_int(st, 1) != 0,
                                           sqlite3_column_int(st, 2) != 0,
                                           Text(st, 4) + QStringLiteral(", ") + Text(st, 3) + u' ' + Text(st, 5),
                                           address);
                }
                sqlite3_reset(st);
            }
            sqlite3_finalize(st);
            plainModel->setStringList(lines);
            plain.repaint();
        };
        const Timed t = Alternate(c.runs, ours, [&] { baseWith(readerOrder); });
        Report(QStringLiteral("Main window list refill, %1 donors, by %2")
                   .arg(rows)
                   .arg(readerOrder ? "surname" : "number"),
               t,
               readerOrder ? QStringLiteral("plain SQLite: the names read from the same index and sorted by the same "
                                            "key + the lines on screen built and drawn")
                           : QStringLiteral("plain SQLite key query + the lines on screen built and drawn"),
               readerOrder ? Goal{200, 1.5} : Goal{100, 0});
        if (readerOrder)
            Report(QStringLiteral("  the same, beside a list in SQLite's byte order (\"Wright\" before \"de Souza\")"),
                   Alternate(c.runs, ours, [&] { baseWith(false); }),
                   QStringLiteral("plain SQLite key query in byte order + the lines on screen built and drawn"));
    }

    // Back from a window that changed no donor: the list is left as it is.
    s.SortOrder = QStringLiteral("Surname");
    FillDonorList(&list, s, AllDonors);
    std::vector<double> back;
    for (int i = 0; i < c.runs; ++i) {
        QElapsedTimer t;
        t.start();
        RefreshDonorList(&list, s, AllDonors);
        list.repaint();
        back.push_back(t.nsecsElapsed() / 1e6);
    }
    Note(QStringLiteral("Main window activated again with no donor changed (was a whole refill)"), StatsOf(back));
    sqlite3_close(raw);
}

Registrar mainList("mainlist", mainListSection);

} // namespace
} // namespace quill::bench
