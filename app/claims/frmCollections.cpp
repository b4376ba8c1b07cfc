/*
 * Shows one tax year's small-donation collections as fixed-width text lines, and lets the user
 * add, amend or delete them through the boxes below the list. Each activation reloads the building
 * names, the year choice and the list from the database. Each change then refills the years,
 * because a new date may bring a new year, and refills the list, reselecting the collection
 * touched. m_filling is set while the year box or the list is being refilled, so the signals this
 * raises neither reload the list nor copy a row into the boxes mid-fill. typed checks the boxes
 * and tells the user what is wrong before any write is made.
 */
#include "app/claims/frmCollections.h"
#include "app/base/Controls.h"
#include "app/base/LineList.h"
#include "app/base/WindowSkeleton.h"
#include "engine/core/Dates.h"
#include "engine/core/Format.h"
#include "engine/core/Session.h"
#include "engine/core/TaxRules.h"
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace quill {

namespace {
const QString kHelpTopic = QStringLiteral("/Donations/Collections");

// The widths of the list's columns, in characters.
constexpr int kAmountWidth = 12;
// Each width includes the gap after its column. Where and Note values are cut to one character
// less than the width and then padded to it, so neighbouring columns never touch. Amount is
// right-justified in two less and followed by two blanks.
constexpr int kWhereWidth = 24;
constexpr int kKindWidth = 13;
constexpr int kNoteWidth = 30;

int DateWidth(const QString &dateFormat)
{
    // A formatted date plus two blanks of gap. The sample day has a two-digit day and month: for
    // dd/MM/yyyy the width is 10 + 2 = 12.
    return int(FormatDate(QDate(2000, 12, 31), dateFormat).size()) + 2;
}

QString Headings(const QString &dateFormat)
{
    // The headings use the same widths as Line, so each heading sits over its column. Amount is
    // right-justified in kAmountWidth - 2 characters, just as the figures are.
    return PadTo(QStringLiteral("Date"), DateWidth(dateFormat)) +
           QStringLiteral("Amount").rightJustified(kAmountWidth - 2, u' ') + QStringLiteral("  ") +
           PadTo(QStringLiteral("Where"), kWhereWidth) + PadTo(QStringLiteral("Kind"), kKindWidth) +
           PadTo(QStringLiteral("Note"), kNoteWidth) + QStringLiteral("Claimed");
}

QString KindShown(GiftKind kind)
{
    // Any kind other than Contactless is shown as Cash.
    return kind == GiftKind::Contactless ? QStringLiteral("Contactless") : QStringLiteral("Cash");
}

QString Line(const Collection &c, const TopUpSettings &settings, const QString &dateFormat)
{
    // An unclaimed collection ends in the padded note column, so the line carries trailing blanks
    // until they are cut below.
    const QString line = PadTo(FormatDate(c.date, dateFormat), DateWidth(dateFormat)) +
                         RightFigure(c.amount.format(), kAmountWidth - 2) + QStringLiteral("  ") +
                         PadTo(CutTo(BuildingName(settings, c.building), kWhereWidth - 1), kWhereWidth) +
                         PadTo(KindShown(c.kind), kKindWidth) + PadTo(CutTo(c.note, kNoteWidth - 1), kNoteWidth) +
                         (c.claimed ? QStringLiteral("claimed") : QString());
    // No blanks at the end, for a screen reader's sake.
    qsizetype end = line.size();
    while (end > 0 && line[end - 1] == u' ')
        --end;
    return line.left(end);
}
} // namespace

frmCollections::frmCollections(Session &s, QWidget *parent)
    : QDialog(parent), m_s(s), m_window(new WindowSkeleton(s, this, kHelpTopic))
{
    m_window->frame(QStringLiteral("frmCollections"), kCaption, WindowSkeleton::TitleAndClose);

    cboYear = NamedChoice(this, QStringLiteral("cboYear"), QStringLiteral("Tax &year"));
    auto *yearLabel = NamedLabel(this, QStringLiteral("lblYear"), QStringLiteral("Tax &year"), cboYear);
    lblTotal = NamedLabel(this, QStringLiteral("lblTotal"), QString());
    // Plain text, so a year name or total is never read as markup.
    lblTotal->setTextFormat(Qt::PlainText);

    lstCollections = NamedList(this, QStringLiteral("lstCollections"), QStringLiteral("Co&llections"));
    lstCollections->setFont(ListFont());
    lstCollections->setSelectionMode(QAbstractItemView::SingleSelection);
    SetTip(lstCollections, kListTip);
    auto *listLabel =
        NamedLabel(this, QStringLiteral("lblCollections"), QStringLiteral("Co&llections"), lstCollections);
    lblHeadings = new QLabel(this);
    lblHeadings->setObjectName(QStringLiteral("lblHeadings"));
    lblHeadings->setFont(ListFont());
    // The headings are indented by the list's frame width plus 3 pixels, to sit over the text of
    // the list's items.
    lblHeadings->setContentsMargins(lstCollections->frameWidth() + 3, 0, 0, 0);
    lblHeadings->setTextFormat(Qt::PlainText);

    txtDate = NamedBox(this, QStringLiteral("txtDate"), QStringLiteral("Date"));
    txtAmount = NamedBox(this, QStringLiteral("txtAmount"), QStringLiteral("Amount"));
    cboBuilding = NamedChoice(this, QStringLiteral("cboBuilding"), QStringLiteral("Where"));
    cboKind = NamedChoice(this, QStringLiteral("cboKind"), QStringLiteral("Kind"));
    // Each item carries the kind's integer value. typed turns it back into a GiftKind, and
    // rowChosen finds it with findData.
    cboKind->addItem(KindShown(GiftKind::Cash), int(GiftKind::Cash));
    cboKind->addItem(KindShown(GiftKind::Contactless), int(GiftKind::Contactless));
    txtNote = NamedBox(this, QStringLiteral("txtNote"), QStringLiteral("Note"));
    txtNote->setMaxLength(255);
    SetTip(txtDate, QStringLiteral("The day the money was collected"));
    SetTip(txtAmount, QStringLiteral("The total of the collection"));

    auto *grid = new QGridLayout;
    grid->addWidget(NamedLabel(this, QStringLiteral("lblDate"), QStringLiteral("&Date"), txtDate), 0, 0);
    grid->addWidget(txtDate, 0, 1);
    grid->addWidget(NamedLabel(this, QStringLiteral("lblAmount"), QStringLiteral("Amou&nt"), txtAmount), 0, 2);
    grid->addWidget(txtAmount, 0, 3);
    grid->addWidget(NamedLabel(this, QStringLiteral("lblBuilding"), QStringLiteral("&Where"), cboBuilding), 1, 0);
    grid->addWidget(cboBuilding, 1, 1);
    grid->addWidget(NamedLabel(this, QStringLiteral("lblKind"), QStringLiteral("&Kind"), cboKind), 1, 2);
    grid->addWidget(cboKind, 1, 3);
    grid->addWidget(NamedLabel(this, QStringLiteral("lblNote"), QStringLiteral("N&ote"), txtNote), 2, 0);
    grid->addWidget(txtNote, 2, 1, 1, 3);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);

    cmdAdd = NamedButton(this, QStringLiteral("cmdAdd"), QStringLiteral("&Add"));
    cmdAmend = NamedButton(this, QStringLiteral("cmdAmend"), QStringLiteral("A&mend"));
    cmdDelete = NamedButton(this, QStringLiteral("cmdDelete"), QStringLiteral("D&elete"));
    cmdClose = NamedButton(this, QStringLiteral("cmdClose"), QStringLiteral("&Close"));
    cmdHelp = NamedButton(this, QStringLiteral("cmdHelp"), QStringLiteral("&Help"));
    // Enter in a box adds the collection typed, never amends or deletes the one chosen.
    for (QPushButton *b : {cmdAmend, cmdDelete, cmdClose, cmdHelp})
        b->setAutoDefault(false);
    cmdAdd->setDefault(true);

    auto *top = new QHBoxLayout;
    top->addWidget(yearLabel);
    top->addWidget(cboYear);
    top->addStretch(1);
    top->addWidget(lblTotal);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(cmdAdd);
    buttons->addWidget(cmdAmend);
    buttons->addWidget(cmdDelete);
    buttons->addStretch(1);
    buttons->addWidget(cmdClose);
    buttons->addWidget(cmdHelp);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(listLabel);
    layout->addWidget(lblHeadings);
    layout->addWidget(lstCollections, 1);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    // Wide enough for a full line. The sum of the column widths plus 8 is measured in the list
    // font's M, and 8 covers the seven letters of "claimed". With a date width of 12 that is 12 +
    // 12 + 24 + 13 + 30 + 8 = 99 Ms, plus 60 pixels.
    const int lineWidth = QFontMetrics(ListFont())
                              .horizontalAdvance(QString(DateWidth(m_s.DefaultDateFormat) + kAmountWidth + kWhereWidth +
                                                             kKindWidth + kNoteWidth + 8,
                                                         u'M'));
    resize(lineWidth + 60, 460);

    m_window->lostFocus(txtDate, [this] { dateLostFocus(); });
    m_window->lostFocus(txtAmount, [this] { amountLostFocus(); });
    m_window->command(cmdAdd, [this] { addClicked(); });
    m_window->command(cmdAmend, [this] { amendClicked(); });
    m_window->command(cmdDelete, [this] { deleteClicked(); });
    m_window->command(cmdClose, [this] { QDialog::reject(); });
    m_window->helpCommand(cmdHelp);
    // A change of year made by the user reloads the list. A change raised while FillYears refills
    // the box is skipped, since the caller fills the list itself afterwards.
    connect(cboYear, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling)
            m_window->run([this] { FillCollections(); });
    });
    connect(lstCollections, &QListWidget::itemSelectionChanged, this, [this] { rowChosen(); });

    setTabOrder(cboYear, lstCollections);
    setTabOrder(lstCollections, txtDate);
    setTabOrder(txtDate, txtAmount);
    setTabOrder(txtAmount, cboBuilding);
    setTabOrder(cboBuilding, cboKind);
    setTabOrder(cboKind, txtNote);
    setTabOrder(txtNote, cmdAdd);
    setTabOrder(cmdAdd, cmdAmend);
    setTabOrder(cmdAmend, cmdDelete);
    setTabOrder(cmdDelete, cmdClose);
    setTabOrder(cmdClose, cmdHelp);
    // Per the skeleton's contract, this runs on the first showing and on each return from a window
    // this one opened, so buildings and years are reloaded then.
    m_window->activated([this] { activated(); });
}

int frmCollections::shownYear() const
{
    return cboYear->currentData().toInt();
}

void frmCollections::activated()
{
    // Set on each activation from the session's current date format, so the headings and the lines
    // always agree.
    lblHeadings->setText(Headings(m_s.DefaultDateFormat));
    FillBuildings();
    // The newest year with collections (this one, once it has any).
    const std::vector<int> years = CollectionYears(m_s.Db);
    // min caps the choice at the present tax year, so a collection dated in a later year is never
    // the one shown first. With no collections at all, the present year is shown.
    FillYears(years.empty() ? TaxYearOf(m_s.Today) : std::min(years.front(), TaxYearOf(m_s.Today)));
    FillCollections();
    txtDate->setFocus(Qt::OtherFocusReason);
}

void frmCollections::FillBuildings()
{
    // Kept in m_settings because Line needs it to name each collection's building.
    m_settings = LoadTopUpSettings(m_s.Db);
    std::vector<CommunityBuilding> byName = m_settings.buildings;
    // stable_sort keeps buildings whose names differ only in case in their stored order.
    std::stable_sort(byName.begin(), byName.end(), [](const CommunityBuilding &a, const CommunityBuilding &b) {
        return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
    });
    cboBuilding->clear();
    // Data 0 stands for no building. rowChosen falls back to this item when a collection's
    // building is not in the list.
    cboBuilding->addItem(CollectionText::NoBuilding, 0);
    for (const CommunityBuilding &b : byName)
        cboBuilding->addItem(b.name, b.number);
}

// The years that have collections and this tax year, newest first; `show` is chosen.
void frmCollections::FillYears(int show)
{
    std::vector<int> years = CollectionYears(m_s.Db);
    // The present tax year and the year to show are added only when missing, so neither is ever
    // absent and none appears twice.
    for (int y : {TaxYearOf(m_s.Today), show})
        if (std::find(years.begin(), years.end(), y) == years.end())
            years.push_back(y);
    std::sort(years.begin(), years.end(), std::greater<int>());
    m_filling = true;
    cboYear->clear();
    for (int y : years)
        cboYear->addItem(TaxYearName(y), y);
    // findData always finds show, because the loop above made sure it is in the box.
    cboYear->setCurrentIndex(cboYear->findData(show));
    m_filling = false;
}

void frmCollections::FillCollections(std::optional<qint32> select)
{
    const int year = shownYear();
    // m_shown is what rowChosen copies into the boxes, so it must hold the same collections as the
    // list's items.
    m_shown = LoadCollections(m_s.Db, year);
    m_filling = true;
    lstCollections->clear();
    for (const Collection &c : m_shown) {
        auto *item = new QListWidgetItem(Line(c, m_settings, m_s.DefaultDateFormat), lstCollections);
        item->setData(Qt::UserRole, c.number);
        // The item to reselect becomes current while m_filling is set, so rowChosen does not
        // overwrite the boxes with it.
        if (select && c.number == *select)
            lstCollections->setCurrentItem(item);
    }
    m_filling = false;
    lblTotal->setText(QStringLiteral("Total for %1: %2").arg(TaxYearName(year), CollectionsTotal(m_shown).format()));
}

std::optional<qint32> frmCollections::selected() const
{
    const QList<QListWidgetItem *> items = lstCollections->selectedItems();
    if (items.isEmpty())
        return std::nullopt;
    // The collection's number, stored as the item's UserRole data by FillCollections.
    return items.first()->data(Qt::UserRole).toInt();
}

void frmCollections::rowChosen()
{
    if (m_filling)
        return;
    const std::optional<qint32> number = selected();
    if (!number)
        return;
    // The boxes are filled from m_shown, not the database, so they show what was loaded with the
    // list.
    for (const Collection &c : m_shown) {
        if (c.number != *number)
            continue;
        txtDate->setText(FormatDate(c.date, m_s.DefaultDateFormat));
        txtAmount->setText(c.amount.format());
        const int where = cboBuilding->findData(c.building);
        // A building number not found among the choices shows as no building.
        cboBuilding->setCurrentIndex(where < 0 ? 0 : where);
        cboKind->setCurrentIndex(cboKind->findData(int(c.kind)));
        txtNote->setText(c.note);
    }
}

void frmCollections::dateLostFocus()
{
    // Only a date that parses is rewritten in the session's format. Anything else is left as
    // typed, for typed() to reject.
    if (const std::optional<QDate> d = ParseDate(txtDate->text().trimmed()))
        txtDate->setText(FormatDate(*d, m_s.DefaultDateFormat));
}

void frmCollections::amountLostFocus()
{
    if (const std::optional<Money> m = Money::parse(txtAmount->text()))
        txtAmount->setText(m->format());
}

std::optional<Collection> frmCollections::typed()
{
    // An empty date or amount box leaves that field as a default-made Collection has it, for
    // CollectionProblem to judge.
    Collection c;
    const QString date = txtDate->text().trimmed();
    if (!date.isEmpty()) {
        const std::optional<QDate> d = ParseDate(date);
        if (!d) {
            m_s.prompter->message(CollectionText::NotADate, Prompter::Icon::Exclamation);
            // Focus goes back to the box at fault, so the user can correct it at once.
            txtDate->setFocus();
            return std::nullopt;
        }
        c.date = *d;
    }
    const QString amount = txtAmount->text().trimmed();
    if (!amount.isEmpty()) {
        const std::optional<Money> m = Money::parse(amount);
        if (!m) {
            m_s.prompter->message(CollectionText::NotAnAmount, Prompter::Icon::Exclamation);
            txtAmount->setFocus();
            return std::nullopt;
        }
        c.amount = *m;
    }
    c.building = cboBuilding->currentData().toInt();
    c.kind = GiftKind(cboKind->currentData().toInt());
    c.note = txtNote->text();
    // The engine's checks against the database and today's date come last. A non-empty text is the
    // refusal shown to the user.
    if (const QString problem = CollectionProblem(m_s.Db, c, m_s.Today); !problem.isEmpty()) {
        m_s.prompter->message(problem, Prompter::Icon::Exclamation);
        return std::nullopt;
    }
    return c;
}

void frmCollections::addClicked()
{
    const std::optional<Collection> c = typed();
    if (!c)
        return;
    // AddCollection returns the new collection's number, which is used to select it in the
    // refilled list.
    const qint32 number = AddCollection(m_s.Db, *c);
    // The year box moves to the new collection's tax year, adding that year if it is new, so an
    // entry for another year shows at once.
    FillYears(TaxYearOf(c->date));
    FillCollections(number);
    // Ready for the next collection: same place and kind, most likely a later date.
    txtAmount->clear();
    txtNote->clear();
    txtDate->setFocus();
    txtDate->selectAll();
}

void frmCollections::amendClicked()
{
    const std::optional<qint32> number = selected();
    if (!number) {
        m_s.prompter->message(kChooseFirst, Prompter::Icon::Exclamation);
        return;
    }
    std::optional<Collection> c = typed();
    if (!c)
        return;
    // typed() gives no number, so the chosen row's number is set before the amendment is stored.
    c->number = *number;
    AmendCollection(m_s.Db, *c);
    // An amended date may move the collection to another tax year; the box and list follow it
    // there and reselect it.
    FillYears(TaxYearOf(c->date));
    FillCollections(*number);
}

void frmCollections::deleteClicked()
{
    const std::optional<qint32> number = selected();
    if (!number) {
        m_s.prompter->message(kChooseFirst, Prompter::Icon::Exclamation);
        return;
    }
    // One that cannot go is refused before the user is asked.
    if (const QString refusal = CollectionChangeRefusal(m_s.Db, *number); !refusal.isEmpty())
        throw QuillError(refusal);
    const std::optional<Collection> c = LoadCollection(m_s.Db, *number);
    if (!c)
        throw QuillError(CollectionText::NotFound);
    // The question ends with the collection's date, its amount and a question mark, so the user
    // can see which collection is meant.
    if (!m_s.prompter->yes(kAskDelete + FormatDate(c->date, m_s.DefaultDateFormat) + QStringLiteral(", ") +
                               c->amount.format() + u'?',
                           Prompter::Icon::Question))
        return;
    DeleteCollection(m_s.Db, *number);
    // The year shown stays chosen even when its last collection has just gone, because FillYears
    // always adds show.
    FillYears(shownYear());
    FillCollections();
}

void ShowCollections(Session &s, QWidget *parent)
{
    // A new window for each call. The year and boxes are not kept between showings.
    frmCollections w(s, parent);
    w.exec();
}

} // namespace quill
