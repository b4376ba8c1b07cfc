// The long lists' one model and one maker: lines built a page at a time when first shown, the
// pages kept up to a bound, and one rule for a line that cannot be read, held by the donor
// list, the donation view, the donations waiting for a letter and the plans; every such list
// in every window made alike.
#include "tests/support/EveryWindow.h"
#include "tests/support/TestSession.h"
#include "tests/support/WindowTest.h"
#include "app/base/DonorList.h"
#include "app/base/LineList.h"
#include "app/donations/frmAcknowledge.h"
#include "app/donations/frmViewDonations.h"
#include "app/regular/frmDoRegularDonations.h"
#include "engine/donors/DonorList.h"
#include <QCheckBox>
#include <QListView>
#include <QListWidget>
#include <QTest>
#include <memory>

using namespace quill;
using namespace quill::test;

Q_DECLARE_METATYPE(quill::test::MakeWindow)

namespace {

enum class Kind { DonorList, DonationView, Acknowledge, Plans };

// Donors 1 Smith and 2 Jones; donations 10 and 11 of Smith and 12 of Jones, none acknowledged;
// one monthly plan of Smith's.
void SetUp(TestSession &t)
{
    t.addDonor(1, QStringLiteral("Smith"), QStringLiteral("John"), QStringLiteral("Mr"));
    t.addDonor(2, QStringLiteral("Jones"), QStringLiteral("Bob"), QStringLiteral("Mr"));
    t.setRate(2005, 22);
    t.addDonation({.number = 10, .donor = 1, .date = QDate(2004, 5, 1), .amount = "10.00", .reference = "S1"});
    t.addDonation({.number = 11, .donor = 1, .date = QDate(2004, 6, 1), .amount = "20.00", .reference = "S2"});
    t.addDonation({.number = 12, .donor = 2, .date = QDate(2004, 7, 1), .amount = "30.00", .reference = "J1"});
    t.s.Db.exec("INSERT INTO [Regular Donations] ([RD Reference], [Donor Number], [Next Payment], [Interval], "
                "[Reference], [Fund], [Amount]) VALUES (5, 1, '2005-04-01', 'm', 'SO1', 'General', 100000)");
}

// The lines of `keys`, rows from `first` on, as "<key>"; the pages asked for are noted.
struct CountedLines {
    std::vector<std::pair<size_t, size_t>> pages; // first row, count
    KeyedLineModel::PageBuilder builder()
    {
        return [this](std::span<const qint32> keys, size_t first) {
            pages.emplace_back(first, keys.size());
            std::vector<QString> lines;
            for (qint32 k : keys)
                lines.push_back(QString::number(k));
            return lines;
        };
    }
};

QString Line(const QAbstractItemModel *m, int row)
{
    return m->index(row, 0).data().toString();
}

} // namespace

class TestLineList : public QObject {
    Q_OBJECT
private slots:
    void linesBuiltAPageAtATime();
    void lineThatCannotBeRead_data();
    void lineThatCannotBeRead();
    void everyLineListMadeAlike_data();
    void everyLineListMadeAlike();
};

void TestLineList::linesBuiltAPageAtATime()
{
    TestSession t;
    const size_t page = KeyedLineModel::kPageSize;
    const size_t count = page * (KeyedLineModel::kPagesKept + 10);
    std::vector<qint32> keys(count);
    for (size_t i = 0; i < count; ++i)
        keys[i] = qint32(i + 1);
    KeyedLineModel m;
    CountedLines built;
    m.setKeys(t.s.Db, keys, built.builder());
    QCOMPARE(m.rowCount(), int(count));
    QVERIFY(built.pages.empty()); // nothing read before a line is asked for

    // A line asked for builds its page once; its neighbours come with it. The key needs no page.
    QCOMPARE(m.index(int(page) * 2 + 5, 0).data(Qt::UserRole).toInt(), int(page) * 2 + 6);
    QVERIFY(built.pages.empty());
    QCOMPARE(Line(&m, int(page) * 2 + 5), QString::number(page * 2 + 6));
    QCOMPARE(Line(&m, int(page) * 2), QString::number(page * 2 + 1));
    QCOMPARE(m.index(int(page) * 2 + 7, 0).data(Qt::AccessibleTextRole).toString(), QString::number(page * 2 + 8));
    QCOMPARE(Line(&m, int(count) - 1), QString::number(count));
    const std::vector<std::pair<size_t, size_t>> two{{page * 2, page}, {count - page, page}};
    QCOMPARE(built.pages, two);
    QCOMPARE(m.keyAt(0), 1);
    QCOMPARE(m.keyAt(-1), 0);
    QCOMPARE(m.keyAt(int(count)), 0);

    // Past the bound of pages kept, those built so far are dropped and built again when shown.
    for (size_t p = 0; p < KeyedLineModel::kPagesKept + 10; ++p)
        Line(&m, int(p * page));
    built.pages.clear();
    Line(&m, int(page) * 2);
    QCOMPARE(built.pages.size(), size_t(1));
    Line(&m, int(page) * 2 + 1);
    QCOMPARE(built.pages.size(), size_t(1));

    // Lines made beforehand are never read, nor dropped.
    m.setLines({7, 8}, {QStringLiteral("seven"), QStringLiteral("eight")});
    QCOMPARE(Line(&m, 1), QStringLiteral("eight"));
    QCOMPARE(m.index(0, 0).data(Qt::UserRole).toInt(), 7);
    m.clear();
    QCOMPARE(m.rowCount(), 0);
}

// Each long list, filled, then a fault before its lines are first shown: the failing line shows
// empty while its key (what a command on the line reads) stays, a line that can be read still
// shows, and once the fault is mended the failing line reads when next asked for.
void TestLineList::lineThatCannotBeRead_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("mend");
    QTest::addColumn<int>("failingKey"); // the key of the line that fails
    QTest::addColumn<int>("goodKey");    // a line that still shows; 0 when every line fails

    const QString hideDonors = QStringLiteral("ALTER TABLE [Donors] RENAME TO [Donors hidden]");
    const QString showDonors = QStringLiteral("ALTER TABLE [Donors hidden] RENAME TO [Donors]");
    const QString badAmount = QStringLiteral("UPDATE [Donations] SET [Amount] = 'ten' WHERE [Donation Number] = 11");
    const QString goodAmount = QStringLiteral("UPDATE [Donations] SET [Amount] = 200000 WHERE [Donation Number] = 11");
    QTest::newRow("donor list, the database fails") << int(Kind::DonorList) << hideDonors << showDonors << 1 << 0;
    QTest::newRow("donor list, the database closed") << int(Kind::DonorList) << QString() << QString() << 1 << 0;
    QTest::newRow("donation view, one bad row") << int(Kind::DonationView) << badAmount << goodAmount << 11 << 10;
    QTest::newRow("donations waiting for a letter, one bad row")
        << int(Kind::Acknowledge) << badAmount << goodAmount << 11 << 12;
    QTest::newRow("plans, the donor's name cannot be read") << int(Kind::Plans) << hideDonors << showDonors << 5 << 0;
}

void TestLineList::lineThatCannotBeRead()
{
    QFETCH(int, kind);
    QFETCH(QString, fault);
    QFETCH(QString, mend);
    QFETCH(int, failingKey);
    QFETCH(int, goodKey);
    TestSession t;
    SetUp(t);

    std::unique_ptr<QWidget> window;
    QListView *list = nullptr;
    switch (Kind(kind)) {
    case Kind::DonorList:
        window.reset(NamedLineList(nullptr, QStringLiteral("lstDonors"), QStringLiteral("Donors"),
                                   QAbstractItemView::SingleSelection));
        list = static_cast<QListView *>(window.get());
        FillDonorList(list, t.s, AllDonors);
        break;
    case Kind::DonationView:
        window = std::make_unique<frmViewDonations>(t.s); // opens on the unclaimed donations
        list = Child<QListView>(window.get(), "lstDonations");
        break;
    case Kind::Acknowledge:
        window = std::make_unique<frmAcknowledge>(t.s);
        window->show();
        list = Child<QListView>(window.get(), "lstDonations");
        break;
    case Kind::Plans: {
        auto *plans = new frmDoRegularDonations(t.s);
        window.reset(plans);
        for (QCheckBox *c : plans->findChildren<QCheckBox *>())
            c->setChecked(true); // every frequency shown, as each activation has it
        list = Child<QListView>(window.get(), "lstRegularDonations");
        break;
    }
    }
    const QAbstractItemModel *m = list->model();
    const auto rowOf = [&](int key) {
        for (int row = 0; row < m->rowCount(); ++row)
            if (m->index(row, 0).data(Qt::UserRole).toInt() == key)
                return row;
        return -1;
    };
    const int failing = rowOf(failingKey);
    QVERIFY(failing >= 0);
    const int good = goodKey ? rowOf(goodKey) : -1;
    QVERIFY(!goodKey || good >= 0);
    const int rows = m->rowCount();
    const QString path = t.s.Db.path();

    if (fault.isEmpty())
        t.s.Db.close();
    else
        t.s.Db.exec(fault);
    QCOMPARE(Line(m, failing), QString());
    QCOMPARE(m->index(failing, 0).data(Qt::AccessibleTextRole).toString(), QString());
    QCOMPARE(m->index(failing, 0).data(Qt::UserRole).toInt(), failingKey);
    QCOMPARE(m->rowCount(), rows);
    if (good >= 0)
        QVERIFY(!Line(m, good).isEmpty());
    list->show();
    list->repaint(); // drawing a line that cannot be read ends nothing

    if (mend.isEmpty())
        t.s.Db.open(path);
    else
        t.s.Db.exec(mend);
    QVERIFY2(Line(m, failing).contains(QLatin1String("Smith")), qPrintable(Line(m, failing)));
    QCOMPARE(m->index(failing, 0).data(Qt::AccessibleTextRole).toString(), Line(m, failing));
}

void TestLineList::everyLineListMadeAlike_data()
{
    QTest::addColumn<MakeWindow>("make");
    for (const WindowRow &row : EveryWindow())
        QTest::newRow(row.tag) << row.make;
}

// Every list of lines (not the short lists of entries, funds or rates) is made by the one maker:
// the list font, lines of one height, nothing editable.
void TestLineList::everyLineListMadeAlike()
{
    QFETCH(MakeWindow, make);
    TestSession t;
    EveryWindowRegister(t);
    std::unique_ptr<QWidget> window(make(t.s));
    for (const QListView *list : window->findChildren<QListView *>()) {
        if (qobject_cast<const QListWidget *>(list) || !list->objectName().startsWith(QLatin1String("lst")))
            continue;
        const QString what = list->objectName();
        QVERIFY2(list->font().family() == ListFont().family(), qPrintable(what));
        QCOMPARE(list->font().pointSizeF(), ListFont().pointSizeF());
        QVERIFY2(list->font().fixedPitch(), qPrintable(what));
        QVERIFY2(list->uniformItemSizes(), qPrintable(what));
        QVERIFY2(list->editTriggers() == QAbstractItemView::NoEditTriggers, qPrintable(what));
    }
}

QTEST_MAIN(TestLineList)
#include "tst_linelist.moc"
