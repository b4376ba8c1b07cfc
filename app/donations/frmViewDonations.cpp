/*
 * Lists donations filtered by donor (all, or those selected in the donor list), by claim status
 * and by date range, in the order chosen in four sort boxes, with totals and a summary by fund or
 * by donor. Every filter control feeds one DonationSelection, built by selection(); its SQL is
 * what RefreshDonations compares against m_listed, so a rebuild happens only when the selection or
 * the data has changed. m_order changes only when Sort, Print or Preview reads the sort boxes.
 * m_bulkSelection is set around any bulk change to the donor selection so the per-change handler
 * stays quiet, and the bulk operation then refreshes once. Amend and delete act on the selected
 * donation line and force a rebuild.
 */
#include "app/donations/frmViewDonations.h"
#include "app/base/Activation.h"
#include "app/base/Controls.h"
#include "app/base/DonorList.h"
#include "app/base/LineList.h"
#include "app/base/WindowSkeleton.h"
#include "app/donations/frmAmendDonation.h"
#include "engine/core/Dates.h"
#include "engine/core/Format.h"
#include "engine/core/Session.h"
#include "engine/donations/AmendDonation.h"
#include "engine/donors/DonorList.h"
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStringListModel>
#include <QVBoxLayout>
#include <algorithm>
#include <unordered_set>

namespace quill {

namespace {

// Makes a radio button with an object name and an accessible name; the accessible name is the
// caption as PlainText gives it.
QRadioButton *Option(QWidget *parent, const char *name, const QString &text)
{
    auto *b = new QRadioButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setAccessibleName(PlainText(text));
    return b;
}

// Makes a line list that opens a custom pop-up menu; each such list is connected to its own menu
// further down.
QListView *FixedPitchList(QWidget *parent, const char *name, const QString &accessibleName,
                          QAbstractItemView::SelectionMode mode)
{
    QListView *l = NamedLineList(parent, QLatin1String(name), accessibleName, mode);
    l->setContextMenuPolicy(Qt::CustomContextMenu);
    PopupFromKeyboard(l);
    return l;
}

// Adds a menu item with an object name so it can be found by name.
QAction *MenuItem(QMenu *menu, const char *name, const QString &text)
{
    QAction *a = menu->addAction(text);
    a->setObjectName(QLatin1String(name));
    return a;
}

} // namespace

frmViewDonations::frmViewDonations(Session &s, QWidget *parent)
    : QDialog(parent), m_s(s), m_window(new WindowSkeleton(s, this, QStringLiteral("/Donations/View_Donations")))
{
    m_window->frame(QStringLiteral("frmViewDonations"), ViewText::Caption,
                    WindowSkeleton::TitleAndClose | Qt::WindowMaximizeButtonHint);

    // Top: the donors, their options, and the summary.
    lstDonors = FixedPitchList(this, "lstDonors", QStringLiteral("Donors"), QAbstractItemView::MultiSelection);
    DonorListModelOf(lstDonors);
    auto *fraDonors = new QGroupBox(QStringLiteral("Donors"), this);
    optAllDonors = Option(fraDonors, "optAllDonors", QStringLiteral("A&ll"));
    optSelectedDonors = Option(fraDonors, "optSelectedDonors", QStringLiteral("S&elected (above)"));
    auto *donorsBox = new QVBoxLayout(fraDonors);
    donorsBox->addWidget(optAllDonors);
    donorsBox->addWidget(optSelectedDonors);
    lblSummary = new QLabel(QStringLiteral("Summary by:"), this);
    lblSummary->setObjectName(QStringLiteral("lblSummary"));
    lstSummary = FixedPitchList(this, "lstSummary", lblSummary->text(), QAbstractItemView::SingleSelection);
    m_summaryLines = new QStringListModel(this);
    lstSummary->setModel(m_summaryLines);
    // A whole summary line (the name, then two figures of up to 99,999,999.99) fits.
    lstSummary->setMinimumWidth(QFontMetrics(ListFont()).horizontalAdvance(QString(26 + 14 + 14 + 2, u'0')));
    auto *summaryHead = new QHBoxLayout;
    summaryHead->addWidget(lblSummary);
    summaryHead->addStretch();
    auto *amountHead = new QLabel(QStringLiteral("Amount"), this);
    auto *taxHead = new QLabel(QStringLiteral("Tax"), this);
    summaryHead->addWidget(amountHead);
    // Seven digit widths between the Amount and Tax headings.
    summaryHead->addSpacing(fontMetrics().horizontalAdvance(QStringLiteral("0000000")));
    summaryHead->addWidget(taxHead);
    auto *right = new QVBoxLayout;
    right->addWidget(fraDonors);
    right->addLayout(summaryHead);
    right->addWidget(lstSummary, 1);
    auto *top = new QHBoxLayout;
    top->addWidget(lstDonors, 3);
    top->addLayout(right, 2);

    // Middle: claim status, dates, sort keys.
    auto *fraDonations = new QGroupBox(QStringLiteral("Donations"), this);
    optAllDonations = Option(fraDonations, "optAllDonations", QStringLiteral("&All"));
    optClaimed = Option(fraDonations, "optClaimed", QStringLiteral("Tax &Claimed"));
    optUnclaimed = Option(fraDonations, "optUnclaimed", QStringLiteral("Tax &Unclaimed"));
    auto *donationsBox = new QHBoxLayout(fraDonations);
    for (QRadioButton *b : {optAllDonations, optClaimed, optUnclaimed})
        donationsBox->addWidget(b);
    auto *fraDates = new QGroupBox(QStringLiteral("Date range"), this);
    txtStartDate = NamedBox(fraDates, QStringLiteral("txtStartDate"), QStringLiteral("From"));
    txtEndDate = NamedBox(fraDates, QStringLiteral("txtEndDate"), QStringLiteral("To"));
    auto *datesBox = new QHBoxLayout(fraDates);
    datesBox->addWidget(NamedLabel(fraDates, QStringLiteral("lblFrom"), QStringLiteral("&From"), txtStartDate));
    datesBox->addWidget(txtStartDate);
    datesBox->addWidget(NamedLabel(fraDates, QStringLiteral("lblTo"), QStringLiteral("&To"), txtEndDate));
    datesBox->addWidget(txtEndDate);
    auto *sortBox = new QHBoxLayout;
    const QString sortLabels[4] = {QStringLiteral("Sort &by"), QStringLiteral("then b&y"), QStringLiteral("the&n by"),
                                   QStringLiteral("t&hen by")};
    for (int i = 0; i < 4; ++i) {
        cmbsort[size_t(i)] = NamedChoice(this, QStringLiteral("cmbsort(%1)").arg(i), sortLabels[i]);
        cmbsort[size_t(i)]->addItems(ViewText::SortKeys);
        // The first and last box also take a typed key; the middle two only offer theirs.
        cmbsort[size_t(i)]->setEditable(i == 0 || i == 3);
        if (cmbsort[size_t(i)]->isEditable()) {
            cmbsort[size_t(i)]->setInsertPolicy(QComboBox::NoInsert);
            cmbsort[size_t(i)]->lineEdit()->setAccessibleName(PlainText(sortLabels[i]));
        }
        sortBox->addWidget(NamedLabel(this, QStringLiteral("lblSort%1").arg(i), sortLabels[i], cmbsort[size_t(i)]));
        sortBox->addWidget(cmbsort[size_t(i)]);
    }
    cmdOK = NamedButton(this, QStringLiteral("cmdOK"), QStringLiteral("&Sort"));
    sortBox->addWidget(cmdOK);
    auto *middle = new QHBoxLayout;
    middle->addWidget(fraDonations);
    middle->addWidget(fraDates);
    middle->addStretch();

    // The list of donations under its column headings.
    auto *headings = new QLabel(this);
    headings->setObjectName(QStringLiteral("lblColumns"));
    headings->setFont(ListFont());
    // In the same font as the donation lines, the headings take 26 + 5 + 12 + 13 + 17 + 12 + 12 +
    // 9 = 106 characters, so each heading sits over its column.
    headings->setText(QStringLiteral("Name").leftJustified(26) + QStringLiteral("Decl?").leftJustified(5) +
                      QStringLiteral("Date").leftJustified(12) + QStringLiteral("Reference").leftJustified(13) +
                      QStringLiteral("Fund").leftJustified(17) + QStringLiteral("Amount").rightJustified(12) +
                      QStringLiteral("Tax").rightJustified(12) + QStringLiteral(" Claimed?"));
    // Indents the headings past the list's frame so they start where the line text starts.
    headings->setIndent(lstDonors->frameWidth() + 3);
    lstDonations =
        FixedPitchList(this, "lstDonations", QStringLiteral("Donations"), QAbstractItemView::SingleSelection);
    m_donations = new KeyedLineModel(this);
    lstDonations->setModel(m_donations);
    // 112 digit widths, enough for the 106 heading characters.
    lstDonations->setMinimumWidth(QFontMetrics(ListFont()).horizontalAdvance(QString(112, u'0')));

    // Bottom: the buttons and the totals.
    cmdPrint = NamedButton(this, QStringLiteral("cmdPrint"), QStringLiteral("&Print"));
    cmdPreview = NamedButton(this, QStringLiteral("cmdPreview"), QStringLiteral("Pre&view"));
    cmdExit = NamedButton(this, QStringLiteral("cmdExit"), QStringLiteral("E&xit"));
    txtTotal = NamedBox(this, QStringLiteral("txtTotal"), QStringLiteral("TOTAL"));
    txtTotalTax = NamedBox(this, QStringLiteral("txtTotalTax"), QStringLiteral("TOTAL Tax"));
    for (QLineEdit *box : {txtTotal, txtTotalTax}) {
        box->setReadOnly(true);
        box->setAlignment(Qt::AlignRight);
        box->setFont(ListFont());
        // Room for a total of hundreds of millions, whole, inside the box's frame.
        box->setFixedWidth(QFontMetrics(ListFont()).horizontalAdvance(QString(18, u'0')));
    }
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(cmdPrint);
    bottom->addWidget(cmdPreview);
    bottom->addWidget(cmdExit);
    bottom->addStretch();
    bottom->addWidget(NamedLabel(this, QStringLiteral("lblTotal"), QStringLiteral("TOTAL"), txtTotal));
    bottom->addWidget(txtTotal);
    bottom->addWidget(txtTotalTax);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top, 2);
    layout->addLayout(middle);
    layout->addLayout(sortBox);
    layout->addWidget(headings);
    layout->addWidget(lstDonations, 3);
    layout->addLayout(bottom);
    // With auto-default off, Enter in a date box or sort box does not press one of these buttons.
    for (QPushButton *b : {cmdOK, cmdPrint, cmdPreview, cmdExit})
        b->setAutoDefault(false);

    // The pop-up menus.
    mnuDonorPopup = new QMenu(QStringLiteral("DonorPopup"), this);
    mnuDonorPopup->setObjectName(QStringLiteral("mnuDonorPopup"));
    m_window->command(MenuItem(mnuDonorPopup, "mnuSelectAllDonors", QStringLiteral("Select &All")),
                      [this] { selectAll(); });
    m_window->command(MenuItem(mnuDonorPopup, "mnuSelectDeclaration", QStringLiteral("&Declaration Received")),
                      [this] { selectDeclared(); });
    m_window->command(MenuItem(mnuDonorPopup, "mnuInvertSelection", QStringLiteral("&Invert Selection")),
                      [this] { invertSelection(); });
    mnuSummaryPopup = new QMenu(QStringLiteral("SummaryPopup"), this);
    mnuSummaryPopup->setObjectName(QStringLiteral("mnuSummaryPopup"));
    m_window->command(MenuItem(mnuSummaryPopup, "mnuSummarybyFund", QStringLiteral("Summary by &Fund")), [this] {
        m_summary = SummaryKind::Fund;
        RefreshSummary();
    });
    m_window->command(MenuItem(mnuSummaryPopup, "mnuSummarybyDonor", QStringLiteral("Summary by &Donor")), [this] {
        m_summary = SummaryKind::Donor;
        RefreshSummary();
    });
    mnupopup = new QMenu(QStringLiteral("popup"), this);
    mnupopup->setObjectName(QStringLiteral("mnupopup"));
    m_window->command(MenuItem(mnupopup, "mnuAmendDonation", QStringLiteral("&Amend donation")),
                      [this] { amendClicked(); });
    m_window->command(MenuItem(mnupopup, "mnuDeleteDonation", QStringLiteral("&Delete donation")),
                      [this] { deleteClicked(); });
    const std::pair<QListView *, QMenu *> popups[] = {{lstDonors, mnuDonorPopup},
                                                      {lstSummary, mnuSummaryPopup},
                                                      {lstDonations, mnupopup}};
    // Each list opens its own menu at the request point, mapped from the list's viewport.
    for (const auto &[list, menu] : popups)
        connect(list, &QWidget::customContextMenuRequested, this,
                [list, menu](const QPoint &at) { menu->exec(list->viewport()->mapToGlobal(at)); });

    // Every change of the donor lines' selection (a click, or Space on a line) is applied at once.
    connect(lstDonors->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        // Bulk operations set m_bulkSelection so this handler ignores their many selection
        // signals; each then calls RefreshDonations itself, once.
        if (!m_bulkSelection)
            m_window->runCommand([this] { RefreshDonations(); });
    });
    OnChosen(optAllDonors, [this] { m_window->runCommand([this] { RefreshDonations(); }); });
    // Choosing "Selected" applies it at once too, as the other options do: the list never shows
    // one choice while the buttons show another.
    OnChosen(optSelectedDonors, [this] { m_window->runCommand([this] { RefreshDonations(); }); });
    const std::pair<QRadioButton *, ClaimFilter> claims[] = {{optAllDonations, ClaimFilter::All},
                                                             {optClaimed, ClaimFilter::Claimed},
                                                             {optUnclaimed, ClaimFilter::Unclaimed}};
    for (const auto &[button, claim] : claims)
        OnChosen(button, [this, claim = claim] { m_window->runCommand([this, claim] { claimChosen(claim); }); });
    m_window->lostFocus(txtStartDate, [this] { startDateLostFocus(); });
    m_window->lostFocus(txtEndDate, [this] { endDateLostFocus(); });
    m_window->command(cmdOK, [this] {
        // Only here, and in Print and Preview, are the sort boxes read, so changing a box alone
        // does not reorder the list.
        m_order = OrderClause(sortBoxes());
        RefreshDonations();
    });
    m_window->command(cmdPrint, [this] { printClicked(); });
    m_window->command(cmdPreview, [this] { previewClicked(); });
    m_window->command(cmdExit, [this] { accept(); });

    // The window's load.
    SetOption(optAllDonors);
    SetOption(optUnclaimed);
    const QString firstKeys[4] = {QStringLiteral("Donor name"), QStringLiteral("Date"), QStringLiteral("Fund"),
                                  QStringLiteral("Reference")};
    for (int i = 0; i < 4; ++i)
        cmbsort[size_t(i)]->setCurrentIndex(int(ViewText::SortKeys.indexOf(firstKeys[i])));
    // The range starts at the scheme's start and ends today.
    txtStartDate->setText(FormatDate(SchemeStart(), m_s.DefaultDateFormat));
    txtEndDate->setText(FormatDate(m_s.currentDate(), m_s.DefaultDateFormat));
    m_window->run([this] {
        // Filling the donor list can emit selection signals; they are ignored and the list is
        // refreshed once afterwards.
        m_bulkSelection = true;
        FillDonorList(lstDonors, m_s, AllDonors);
        m_bulkSelection = false;
        RefreshDonations();
    });

    // Opens centred on the screen.
    resize(sizeHint().expandedTo(QSize(900, 640)));
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        // A rectangle of the window's size, centred on the primary screen's available area, gives
        // the top-left corner to move to.
        QRect r(QPoint(), size());
        r.moveCenter(screen->availableGeometry().center());
        move(r.topLeft());
    }
}

QStringList frmViewDonations::sortBoxes() const
{
    QStringList texts;
    // The four texts, in box order, for OrderClause.
    for (const QComboBox *c : cmbsort)
        texts << c->currentText();
    return texts;
}

DonationSelection frmViewDonations::selection() const
{
    DonationSelection sel;
    sel.claim = m_claim;
    sel.allDonors = optAllDonors->isChecked();
    if (!sel.allDonors) {
        // Donors are passed in list order, not the order they were clicked.
        QModelIndexList rows = lstDonors->selectionModel()->selectedRows();
        std::sort(rows.begin(), rows.end(),
                  [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
        const DonorListModel *model = DonorListModelOf(lstDonors);
        for (const QModelIndex &i : rows)
            sel.donors.push_back(model->donorAt(i.row()));
    }
    // A date box that does not parse falls back: an unreadable start gives the scheme's start, an
    // unreadable end gives today.
    sel.start = ParseDate(txtStartDate->text()).value_or(SchemeStart());
    sel.end = ParseDate(txtEndDate->text()).value_or(m_s.currentDate());
    sel.order = m_order;
    return sel;
}

QString frmViewDonations::SelectionSql() const
{
    return quill::SelectionSql(selection());
}

void frmViewDonations::RefreshDonations(bool dataChanged)
{
    const QString sql = SelectionSql();
    // Only a forced refresh (after amend or delete) rebuilds when the SQL is the same, since
    // changed rows can sit behind unchanged SQL.
    if (!dataChanged && sql == m_listed)
        return; // the same selection of the same donations: the list already shows it
    // Cleared before reading, so if the read throws, the next call rebuilds instead of taking the
    // old SQL as still shown.
    m_listed.clear();
    m_donations->clear();
    m_summaryLines->setStringList({});
    txtTotal->clear();
    txtTotalTax->clear();
    DonationKeys keys = SelectDonations(m_s.Db, sql);
    // Taken before the numbers are moved into the model.
    const bool any = !keys.numbers.empty();
    // A selection of a million donations costs one read of their numbers; each line is read
    // from its donation's row when shown.
    m_donations->setKeys(m_s.Db, std::move(keys.numbers), KeyedLineModel::ByLine([this](qint32 donation, size_t) {
                             return DonationLineText(m_s.Db, donation, m_s.DefaultDateFormat);
                         }));
    // With no donations, the totals and the summary stay blank.
    if (any) {
        txtTotal->setText(keys.total.format());
        txtTotalTax->setText(keys.tax.format());
        RefreshSummary();
    }
    m_listed = sql;
}

void frmViewDonations::RefreshSummary()
{
    m_summaryLines->setStringList({});
    // The lines come from SummaryLines with the current kind; the caption and the list's
    // accessible name follow that kind.
    const std::vector<SummaryLine> lines = SummaryLines(m_s.Db, m_summary);
    lblSummary->setText(SummaryCaption(m_summary));
    lstSummary->setAccessibleName(lblSummary->text());
    QStringList texts;
    texts.reserve(qsizetype(lines.size()));
    for (const SummaryLine &l : lines)
        texts << SummaryLineText(l);
    m_summaryLines->setStringList(texts);
}

void frmViewDonations::startDateLostFocus()
{
    // The box shows StartDateText's version of the date; if the selection is unchanged, the
    // refresh returns early.
    txtStartDate->setText(StartDateText(m_s, txtStartDate->text()));
    RefreshDonations();
}

void frmViewDonations::endDateLostFocus()
{
    txtEndDate->setText(EndDateText(m_s, txtEndDate->text()));
    RefreshDonations();
}

void frmViewDonations::claimChosen(ClaimFilter claim)
{
    m_claim = claim;
    RefreshDonations();
}

void frmViewDonations::selectAll()
{
    m_bulkSelection = true;
    lstDonors->selectAll();
    m_bulkSelection = false;
    RefreshDonations();
}

void frmViewDonations::selectDeclared()
{
    const std::vector<qint32> declared = DonorsWithDeclaration(m_s.Db);
    const std::unordered_set<qint32> set(declared.begin(), declared.end());
    const DonorListModel *model = DonorListModelOf(lstDonors);
    // Runs of lines become ranges of one selection, set in one go.
    QItemSelection chosen;
    int first = -1;
    const int n = model->rowCount();
    for (int row = 0; row <= n; ++row) {
        const bool in = row < n && set.count(model->donorAt(row)) != 0;
        if (in && first < 0)
            first = row;
        if (!in && first >= 0) {
            chosen.select(model->index(first, 0), model->index(row - 1, 0));
            first = -1;
        }
    }
    m_bulkSelection = true;
    // ClearAndSelect replaces the whole selection; with no declared donors listed, it clears it.
    lstDonors->selectionModel()->select(chosen, QItemSelectionModel::ClearAndSelect);
    m_bulkSelection = false;
    RefreshDonations();
}

void frmViewDonations::invertSelection()
{
    const QAbstractItemModel *model = lstDonors->model();
    if (model->rowCount() == 0)
        return;
    // Toggles all lines as one range; with no lines, index(-1, 0) would be invalid, hence the
    // early return.
    const QItemSelection all(model->index(0, 0), model->index(model->rowCount() - 1, 0));
    m_bulkSelection = true;
    lstDonors->selectionModel()->select(all, QItemSelectionModel::Toggle);
    m_bulkSelection = false;
    RefreshDonations();
}

ListingTitle frmViewDonations::title() const
{
    // The listing's title follows the current filters, including any dates that fell back to their
    // defaults.
    const DonationSelection sel = selection();
    return {sel.allDonors, sel.claim, sel.start, sel.end};
}

void frmViewDonations::printClicked()
{
    // The printed order comes from the sort boxes, and becomes the list's for its next rebuild;
    // printing itself leaves the list on screen as it is.
    PrintDonationListing(
        m_s, this,
        [this] {
            // Runs when the listing asks for its SQL, so m_order is updated only if the listing
            // gets that far.
            m_order = OrderClause(sortBoxes());
            return SelectionSql();
        },
        title());
}

void frmViewDonations::previewClicked()
{
    // The same pages as Print, so the same order: the sort boxes', kept for the list.
    PreviewDonationListing(
        m_s, this,
        [this] {
            m_order = OrderClause(sortBoxes());
            return SelectionSql();
        },
        title());
}

std::optional<qint32> frmViewDonations::selectedDonation() const
{
    const QModelIndexList rows = lstDonations->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return std::nullopt;
    // The line's row maps to its donation number through the model's keys.
    return m_donations->keyAt(rows.first().row());
}

void frmViewDonations::amendClicked()
{
    const std::optional<DonationRecord> rs = DonationToAmend(m_s, selectedDonation());
    // Nothing selected, or a donation that cannot be amended: DonationToAmend returns no record
    // and nothing opens.
    if (!rs)
        return;
    OpenChildWindow(this, [&] {
        OwnedWindow<frmAmendDonation> w(m_s, this);
        w->setRS(*rs);
        w->exec();
    });
    // Rebuilds even if the amend window was closed without saving, since the data may have changed
    // behind the same SQL.
    RefreshDonations(true);
}

void frmViewDonations::deleteClicked()
{
    // The list is rebuilt only when the delete succeeds.
    if (DeleteDonation(m_s, selectedDonation()))
        RefreshDonations(true);
}

void ShowViewDonations(Session &s, QWidget *parent)
{
    // A fresh window for each opening, run modally and destroyed on return.
    frmViewDonations w(s, parent);
    w.exec();
}

} // namespace quill
