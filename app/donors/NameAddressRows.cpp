/*
 * Builds the reference, name and address rows that two windows share, and hands them back as a
 * NameAddressBoxes of box pointers. boxes() is the one place that fixes the order of the boxes
 * against DonorRecord's text array. texts() and show() both index through that order to copy texts
 * out of the boxes or into them. WatchNames attaches the lost-focus capitalisation and salutation
 * rules, and each of those goes through CapitaliseBox.
 */
#include "app/donors/NameAddressRows.h"
#include "app/base/Controls.h"
#include "app/base/WindowSkeleton.h"
#include "engine/core/Session.h"
#include "engine/core/TypedEntry.h"
#include <QLineEdit>

namespace quill {

std::array<QLineEdit *, DonorRecord::TextCount> NameAddressBoxes::boxes() const
{
    // The order must match DonorRecord's text indices. The reference is not one of them, so it is
    // left out.
    return {txtTitle,    txtSurname,  txtFirstNames, txtSalutation, txtAddress1,
            txtAddress2, txtAddress3, txtTown,       txtPostCode};
}

NameAddressBoxes::Texts NameAddressBoxes::texts() const
{
    Texts t;
    const auto all = boxes();
    for (int i = 0; i < DonorRecord::TextCount; ++i)
        t[i] = all[i]->text();
    return t;
}

void NameAddressBoxes::show(const Texts &texts) const
{
    const auto all = boxes();
    for (int i = 0; i < DonorRecord::TextCount; ++i)
        all[i]->setText(texts[i]);
}

NameAddressBoxes AddNameAddressRows(Session &s, FormRows &rows, const QString &referenceLabel)
{
    NameAddressBoxes n;
    n.txtReference =
        rows.box(QStringLiteral("txtReference"), referenceLabel, {.accessibleName = QStringLiteral("Reference")});
    n.txtTitle = rows.box(QStringLiteral("txtTitle"), QStringLiteral("&Title"));
    n.txtSurname = rows.box(QStringLiteral("txtSurname"), QStringLiteral("S&urname"), {.maxLength = 35});
    n.txtFirstNames = rows.box(QStringLiteral("txtFirstNames"), QStringLiteral("F&irst Name(s)"));
    n.txtSalutation = rows.box(QStringLiteral("txtSalutation"), QStringLiteral("Sa&lutation"), {.maxLength = 255});
    n.txtAddress1 = rows.box(QStringLiteral("txtAddress1"), QStringLiteral("&Address"));
    n.txtAddress2 = rows.box(QStringLiteral("txtAddress2"), {}, {.accessibleName = QStringLiteral("Address line 2")});
    n.txtAddress3 = rows.box(QStringLiteral("txtAddress3"), {}, {.accessibleName = QStringLiteral("Address line 3")});
    // This is read just before the town box is added, so windows know which row to put something
    // beside.
    n.townRow = rows.row();
    n.txtTown = rows.box(QStringLiteral("txtTown"), QStringLiteral("Town / Count&y"), {.maxLength = s.TownWidth});
    n.postCodeRow = rows.row();
    n.txtPostCode =
        rows.box(QStringLiteral("txtPostCode"), QStringLiteral("&PostCode"),
                 {.maxLength = 10,
                  .tip = QStringLiteral("The Inland Revenue require a postcode to be recorded for all donors")});
    // The postcode's letters turn to capitals as they are typed, not only when the box is left.
    CapitalsAsTyped(n.txtPostCode);
    return n;
}

void WatchNames(WindowSkeleton *window, const NameAddressBoxes &names, std::initializer_list<QLineEdit *> capitalised)
{
    Session &s = window->session();
    for (QLineEdit *box : capitalised)
        window->lostFocus(box, [&s, box] { CapitaliseBox(s, box); });
    // names is captured as a copy of the pointers, so the handler does not depend on the caller's
    // struct staying alive.
    window->lostFocus(names.txtSurname, [&s, names] {
        // The surname is capitalised first, so a salutation built from it uses the capitalised
        // form.
        CapitaliseBox(s, names.txtSurname);
        // An existing salutation is never overwritten. For example, title "Mr" and surname "Smith"
        // fill an empty salutation with "Mr Smith".
        if (names.txtSalutation->text().isEmpty())
            names.txtSalutation->setText(names.txtTitle->text() + u' ' + names.txtSurname->text());
    });
}

void CapitaliseBox(const Session &s, QLineEdit *box)
{
    // Any non-zero Capitalisation value counts as on.
    if (s.Capitalisation != 0)
        box->setText(CapitaliseWords(box->text()));
}

} // namespace quill
