/*
 * Inserts new donors one after another, or edits the stored donor SelectedDonor, in a modal
 * dialog. The dialog holds the shared name and address rows, an outside-UK box, a declaration-kind
 * group and three declaration date boxes. activated() either starts a blank form with the next
 * donor number or loads the stored record into m_stored. gather() collects the boxes into a
 * DonorForm, which the engine judges through SaveDonor, CheckDateFields, FormEmpty and
 * DonorChanged. m_kind keeps the kind shown before the latest click, so the option handlers can
 * tell a real change and put back the kept kind when the engine refuses one.
 */
#include "app/donors/frmDonor.h"
#include "app/base/Controls.h"
#include "app/base/WindowSkeleton.h"
#include "app/donors/NameAddressRows.h"
#include "engine/core/Dates.h"
#include "engine/core/Format.h"
#include "engine/core/Session.h"
#include "engine/core/TypedEntry.h"
#include "engine/donors/Donors.h"
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

namespace quill {

namespace {
const QString kInsertingCaption = QStringLiteral("Inserting New Donor");
const QString kEditingCaption = QStringLiteral("Editing existing Donor");
const QString kHelpTopic = QStringLiteral("/Donors/Donor_Form");

// Only ASCII letters pass, so accented letters are also kept out of the title.
bool IsAsciiLetter(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}
} // namespace

frmDonor::frmDonor(Session &s, QWidget *parent)
    : QDialog(parent), m_s(s), m_window(new WindowSkeleton(s, this, kHelpTopic))
{
    // No caption is set here, because activated() picks it from InsertingDonor.
    m_window->frame(QStringLiteral("frmDonor"), QString(), WindowSkeleton::TitleAndClose);

    auto *grid = new QGridLayout;
    FormRows rows(this, grid);
    m_names = AddNameAddressRows(s, rows, QStringLiteral("&Reference"));
    // Title: four letters at most, typed (a key filter below) or pasted.
    m_names.txtTitle->setToolTip(QStringLiteral(
        "Enter title (Mr, Mrs, etc.). Title field must be four characters or less and must contain only letters."));
    // This tightens the shared row's title limit to four characters.
    m_names.txtTitle->setMaxLength(4);
    // Each address line takes its own width from the session.
    m_names.txtAddress1->setMaxLength(m_s.AddressLine1Width);
    m_names.txtAddress2->setMaxLength(m_s.AddressLine2Width);
    m_names.txtAddress3->setMaxLength(m_s.AddressLine3Width);
    chkOutsideUK = new QCheckBox(QStringLiteral("Lives outside the U&K"), this);
    chkOutsideUK->setObjectName(QStringLiteral("chkOutsideUK"));
    chkOutsideUK->setAccessibleName(QStringLiteral("Lives outside the UK"));
    chkOutsideUK->setToolTip(QStringLiteral("Tick for a donor whose home is abroad and who has no UK postcode"));
    grid->addWidget(chkOutsideUK, rows.skip(), 1);

    fraDeclaration = new QGroupBox(QStringLiteral("Declaration"), this);
    fraDeclaration->setObjectName(QStringLiteral("fraDeclaration"));
    fraDeclaration->setAccessibleName(QStringLiteral("Declaration"));
    fraDeclaration->setToolTip(QStringLiteral("Use one of these buttons to set the type of declaration"));
    optOneOff = NamedOption(fraDeclaration, QStringLiteral("optOneOff"), QStringLiteral("One-o&ff"),
                            QStringLiteral("Declaration appliesd just to a single donation"));
    optContinuing = NamedOption(fraDeclaration, QStringLiteral("optContinuing"), QStringLiteral("&Continuing"),
                                QStringLiteral("Declaration applies to all declarations this donor may make"));
    optNone = NamedOption(fraDeclaration, QStringLiteral("optNone"), QStringLiteral("N&one"),
                          QStringLiteral("Donor has not yet submitted a declaration"));
    auto *opts = new QHBoxLayout(fraDeclaration);
    opts->addWidget(optOneOff);
    opts->addWidget(optContinuing);
    opts->addWidget(optNone);
    // The declaration group spans both grid columns.
    grid->addWidget(fraDeclaration, rows.skip(), 0, 1, 2);

    txtDeclarationDate = rows.box(QStringLiteral("txtDeclarationDate"), QStringLiteral("&Date of declaration"),
                                  {.tip = QStringLiteral("The date when the declaration was filled in by the donor")});
    txtStartDate = rows.box(QStringLiteral("txtStartDate"), QStringLiteral("&Start date"));
    txtEndDate =
        rows.box(QStringLiteral("txtEndDate"), QStringLiteral("&End date"),
                 {.tip = QStringLiteral("The date when the declaration finishes (leave blank if not specified)")});

    cmdInsert = NamedButton(this, QStringLiteral("cmdInsert"), QStringLiteral("Save"));
    cmdInsert->setText(QStringLiteral("Sa&ve"));
    cmdCancel = NamedButton(this, QStringLiteral("cmdCancel"), QStringLiteral("Cancel"));
    cmdCancel->setText(QStringLiteral("Ca&ncel"));
    cmdExit = NamedButton(this, QStringLiteral("cmdExit"), QStringLiteral("Exit"));
    cmdExit->setText(QStringLiteral("E&xit"));
    cmdHelp = NamedButton(this, QStringLiteral("cmdHelp"), QStringLiteral("Help"));
    cmdHelp->setText(QStringLiteral("&Help"));
    // With autoDefault off on every button, Enter in a box presses none of them, so Save and Exit
    // need a click or their accelerator.
    for (QPushButton *b : {cmdInsert, cmdCancel, cmdExit, cmdHelp})
        b->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(cmdInsert);
    buttons->addWidget(cmdCancel);
    buttons->addWidget(cmdExit);
    buttons->addWidget(cmdHelp);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    // The title takes letters only (the key filter below).
    m_names.txtTitle->installEventFilter(this);

    // WatchNames already handles the surname. The title is handled separately below because it is
    // also cut to four characters.
    WatchNames(m_window, m_names,
               {m_names.txtFirstNames, m_names.txtSalutation, m_names.txtAddress1, m_names.txtAddress2,
                m_names.txtAddress3, m_names.txtTown});
    m_window->lostFocus(m_names.txtTitle, [this] {
        CapitaliseBox(m_s, m_names.txtTitle);
        // The title is cut back to four characters after capitalising.
        if (m_names.txtTitle->text().size() >= 5)
            m_names.txtTitle->setText(CutTo(m_names.txtTitle->text(), 4));
    });
    for (QLineEdit *box : {txtDeclarationDate, txtStartDate, txtEndDate})
        m_window->lostFocus(box, [this, box] { box->setText(FormatDateText(m_s, box->text())); });
    m_window->lostFocus(m_names.txtReference, [this] { referenceLostFocus(); });

    m_window->command(cmdInsert, [this] { saveClicked(); });
    m_window->command(cmdCancel, [this] { cancelClicked(); });
    m_window->command(cmdExit, [this] { exitClicked(); });
    m_window->helpCommand(cmdHelp);
    OnChosen(optContinuing, [this] { m_window->run([this] { optContinuingClicked(); }); });
    OnChosen(optNone, [this] { m_window->run([this] { optNoneClicked(); }); });
    OnChosen(optOneOff, [this] { m_window->run([this] { optOneOffClicked(); }); });
    // Continuing chosen again while it is on (a form cleared by Save for the next donor of a
    // series) turns nothing on, so only a click says it was chosen.
    connect(optContinuing, &QRadioButton::clicked, this, [this] { m_window->run([this] { optContinuingClicked(); }); });

    // The dialog is sized first, so centring uses its final size. If there is no primary screen,
    // the dialog stays where it is.
    adjustSize();
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect r(QPoint(), size());
        r.moveCenter(screen->availableGeometry().center());
        move(r.topLeft());
    }
    // The form is filled on activation rather than in the constructor, because ShowDonorForm sets
    // InsertingDonor and SelectedDonor only after construction.
    m_window->activated([this] { activated(); });
}

void frmDonor::activated()
{
    setWindowTitle(InsertingDonor ? kInsertingCaption : kEditingCaption);
    if (InsertingDonor) {
        // With no stored record, storedDonor() and DonorChanged() treat the form as a new donor.
        m_stored.reset();
        // The proposed number is kept so that referenceLostFocus and saveClicked can fall back on
        // it.
        m_proposed = NextDonorNumber(m_s.Db);
        ClearForm();
        m_names.txtReference->setEnabled(true);
        m_names.txtReference->setText(QString::number(m_proposed));
        selectKind(DeclarationKind::None);
        SetDeclarationDates(false);
    } else {
        // If no record is loaded, m_stored stays empty and UpdateForm leaves the form untouched.
        m_stored = LoadDonor(m_s.Db, SelectedDonor);
        UpdateForm();
        // The reference cannot be changed while editing, so referenceLostFocus returns at once.
        m_names.txtReference->setEnabled(false);
    }
}

void frmDonor::UpdateForm()
{
    if (!m_stored)
        return;
    m_names.txtReference->setText(QString::number(m_stored->number));
    m_names.show(m_stored->text);
    chkOutsideUK->setChecked(m_stored->outsideUK);
    selectKind(m_stored->kind());
    // Only a Continuing declaration has dates. The defaults are filled first, then any valid
    // stored dates overwrite them, so a missing stored declaration date shows today's date.
    if (m_stored->kind() == DeclarationKind::Continuing) {
        SetDeclarationDates(true);
        showStoredDates();
    } else {
        SetDeclarationDates(false);
    }
}

void frmDonor::showStoredDates()
{
    if (!m_stored)
        return;
    // An invalid stored date leaves whatever the box already holds.
    if (m_stored->declarationDate.isValid())
        txtDeclarationDate->setText(FormatDate(m_stored->declarationDate, m_s.DefaultDateFormat));
    if (m_stored->from.isValid())
        txtStartDate->setText(FormatDate(m_stored->from, m_s.DefaultDateFormat));
    if (m_stored->to.isValid())
        txtEndDate->setText(FormatDate(m_stored->to, m_s.DefaultDateFormat));
}

void frmDonor::ClearForm()
{
    m_names.txtReference->clear();
    // boxes() does not include the reference, which is cleared above. The declaration options are
    // left as they are.
    for (QLineEdit *box : m_names.boxes())
        box->clear();
    for (QLineEdit *box : {txtDeclarationDate, txtStartDate, txtEndDate})
        box->clear();
    chkOutsideUK->setChecked(false);
}

DonorForm frmDonor::gather() const
{
    DonorForm f;
    f.inserting = InsertingDonor;
    f.reference = m_names.txtReference->text();
    f.text = m_names.texts();
    f.kind = selectedKind();
    f.declarationDate = txtDeclarationDate->text();
    f.startDate = txtStartDate->text();
    f.endDate = txtEndDate->text();
    f.outsideUK = chkOutsideUK->isChecked();
    return f;
}

bool frmDonor::CheckDateFields()
{
    DonorForm f = gather();
    const bool ok = quill::CheckDateFields(m_s, f, windowTitle());
    // The check may rewrite the date texts, and its version is shown whether or not it passed.
    txtDeclarationDate->setText(f.declarationDate);
    txtStartDate->setText(f.startDate);
    txtEndDate->setText(f.endDate);
    return ok;
}

bool frmDonor::FormEmpty() const
{
    return quill::FormEmpty(gather());
}

bool frmDonor::DonorChanged() const
{
    // This is false while no stored record exists, as when inserting.
    return m_stored && quill::DonorChanged(*m_stored, gather());
}

DeclarationKind frmDonor::selectedKind() const
{
    if (optOneOff->isChecked())
        return DeclarationKind::OneOff;
    if (optContinuing->isChecked())
        return DeclarationKind::Continuing;
    // None is also the answer when no option is checked.
    return DeclarationKind::None;
}

void frmDonor::selectKind(DeclarationKind kind)
{
    // m_kind is updated with the option, so the next click compares against this kind.
    m_kind = kind;
    SetOption(kind == DeclarationKind::OneOff       ? optOneOff
              : kind == DeclarationKind::Continuing ? optContinuing
                                                    : optNone);
}

void frmDonor::SetDeclarationDates(bool on)
{
    for (QLineEdit *box : {txtDeclarationDate, txtStartDate, txtEndDate})
        box->setEnabled(on);
    if (on) {
        // Turning the dates on fills the declaration date with today and the start with
        // DeclarationStartText, and clears the end. Turning them off clears all three.
        txtDeclarationDate->setText(FormatDate(m_s.currentDate(), m_s.DefaultDateFormat));
        txtStartDate->setText(DeclarationStartText());
        txtEndDate->clear();
    } else {
        txtDeclarationDate->clear();
        txtStartDate->clear();
        txtEndDate->clear();
    }
}

void frmDonor::optContinuingClicked()
{
    // Choosing the kind already selected keeps the dates typed; on a form that Save cleared
    // for the next donor, it fills them as the first choice does.
    const bool cleared =
        txtDeclarationDate->text().isEmpty() && txtStartDate->text().isEmpty() && txtEndDate->text().isEmpty();
    if (m_kind != DeclarationKind::Continuing || cleared)
        SetDeclarationDates(true);
    m_kind = DeclarationKind::Continuing;
}

void frmDonor::optNoneClicked()
{
    // Choosing None again changes nothing.
    if (m_kind == DeclarationKind::None)
        return;
    // The engine decides whether the kind may change. When inserting, it gets a null record.
    const KindChange change = DeclarationKindChange(storedDonor(), DeclarationKind::None);
    if (!change.allowed) {
        m_s.prompter->message(change.refusal, Prompter::Icon::Exclamation, windowTitle());
        // When refused, the kept kind is put back, and selectKind also resets m_kind.
        selectKind(change.kept);
        return;
    }
    SetDeclarationDates(false);
    m_kind = DeclarationKind::None;
}

void frmDonor::optOneOffClicked()
{
    if (m_kind == DeclarationKind::OneOff)
        return;
    const KindChange change = DeclarationKindChange(storedDonor(), DeclarationKind::OneOff);
    if (!change.allowed) {
        m_s.prompter->message(change.refusal, Prompter::Icon::Exclamation, windowTitle());
        // Continuing again, with the declaration's stored dates rather than the defaults.
        const bool wasContinuing = m_kind == DeclarationKind::Continuing;
        selectKind(change.kept);
        if (!wasContinuing) {
            SetDeclarationDates(true);
            showStoredDates();
        }
        return;
    }
    // The date boxes are enabled exactly while Continuing is selected.
    SetDeclarationDates(false);
    m_kind = DeclarationKind::OneOff;
}

const DonorRecord *frmDonor::storedDonor() const
{
    // This is also null while editing if no record was loaded.
    return !InsertingDonor && m_stored ? &*m_stored : nullptr;
}

void frmDonor::referenceLostFocus()
{
    if (!m_names.txtReference->isEnabled())
        return;
    // An invalid reference is replaced by the proposed number.
    if (!ValidReference(m_s, m_names.txtReference->text(), windowTitle()))
        m_names.txtReference->setText(QString::number(m_proposed));
}

bool frmDonor::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const QString text = key->text();
        // Characters below 32, such as Backspace, and keys with no text pass through. Swallowing a
        // key affects typing only, not pasting.
        if (!text.isEmpty() && text[0].unicode() >= 32) {
            if (watched == m_names.txtTitle && !IsAsciiLetter(text[0]))
                return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void frmDonor::saveClicked()
{
    DonorForm f = gather();
    // When editing, the stored record goes to the engine alongside the form. A truthy result holds
    // the saved donor's number.
    const auto saved = SaveDonor(m_s, f, m_proposed, m_stored ? &*m_stored : nullptr, windowTitle());
    // The date boxes show what the check made of them, saved or not.
    txtDeclarationDate->setText(f.declarationDate);
    txtStartDate->setText(f.startDate);
    txtEndDate->setText(f.endDate);
    if (!saved)
        return;
    if (InsertingDonor) {
        // ClearForm leaves the declaration option as chosen, so the next donor starts with the
        // same kind but empty dates.
        ClearForm();
        m_proposed = NextDonorNumber(m_s.Db);
        m_names.txtReference->setText(QString::number(m_proposed));
    } else {
        // The saved record is reloaded, so later change checks compare against what was just
        // saved.
        m_stored = LoadDonor(m_s.Db, *saved);
        m_names.txtReference->setText(QString::number(*saved));
    }
}

void frmDonor::cancelClicked()
{
    if (InsertingDonor) {
        // The form is cleared only when it holds data and the user confirms.
        if (!FormEmpty() && m_s.prompter->yes(QStringLiteral("Data in form - do you want to cancel?"),
                                              Prompter::Icon::Question, windowTitle()))
            ClearForm();
        return;
    }
    // When editing, Cancel puts the stored values back.
    UpdateForm();
}

void frmDonor::exitClicked()
{
    if (!InsertingDonor) {
        // While editing, unsaved changes block Exit outright instead of asking.
        if (DonorChanged()) {
            m_s.prompter->message(QStringLiteral("Data has changed - please save or cancel"),
                                  Prompter::Icon::Exclamation, windowTitle());
            return;
        }
    } else if (!FormEmpty() && !m_s.prompter->yes(QStringLiteral("Form not empty - exit anyway?"),
                                                  Prompter::Icon::Question, windowTitle())) {
        return;
    }
    QDialog::reject();
}

void frmDonor::reject()
{
    // Esc and the close box go through the same command path as the Exit button.
    m_window->runCommand([this] { exitClicked(); });
}

void ShowDonorForm(Session &s, QWidget *parent, qint32 donor, bool insertingDonor)
{
    // The dialog is modal. Both fields are set before exec, so the first activation sees them.
    frmDonor form(s, parent);
    form.InsertingDonor = insertingDonor;
    form.SelectedDonor = donor;
    form.exec();
}

} // namespace quill
