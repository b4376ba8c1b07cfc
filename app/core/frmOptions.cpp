/*
 * Edits the session's display options, the aggregated-gift limit and the registration for claims
 * sent online, all in one fixed-size dialog. The constructor builds the controls and fills them
 * through load from the session and its database, then wires OK and Cancel. Nothing is written
 * while the dialog is open. okClicked reads every box and checks the limit first. It then stores
 * the registration, and stores the limit and options last, before accepting. Cancel rejects
 * without storing anything.
 */
#include "app/core/frmOptions.h"
#include "app/base/Controls.h"
#include "app/base/WindowSkeleton.h"
#include "engine/claims/ScheduleChecks.h"
#include "engine/core/Dates.h"
#include "engine/core/Options.h"
#include "engine/core/Session.h"
#include "engine/online/OnlineSettings.h"
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quill {

frmOptions::frmOptions(Session &s, QWidget *parent) : QDialog(parent), m_s(s), m_window(new WindowSkeleton(s, this))
{
    m_window->frame(QStringLiteral("frmOptions"), kCaption);

    // The combo holds exactly these two format names, and load matches the stored format against
    // them.
    cmbDateFormat = NamedChoice(this, QStringLiteral("cmbDateFormat"), QString());
    cmbDateFormat->addItems({kShortDateFormat, kLongDateFormat});
    txtDefaultFundName = NamedBox(this, QStringLiteral("txtDefaultFundName"), QString());
    auto *dateLabel = NamedLabel(this, QStringLiteral("lblDateFormat"), QStringLiteral("&Date format"), cmbDateFormat);
    auto *fundLabel =
        NamedLabel(this, QStringLiteral("lblDefaultFund"), QStringLiteral("Default &Fund"), txtDefaultFundName);

    // The per-gift limit of aggregated donations, which the tax authority has changed before:
    // shown with the claim schedule's checks and in its help page.
    txtAggregatedGiftLimit = NamedBox(this, QStringLiteral("txtAggregatedGiftLimit"), QString());
    auto *limitLabel = NamedLabel(this, QStringLiteral("lblAggregatedGiftLimit"),
                                  QStringLiteral("&Aggregated gifts under"), txtAggregatedGiftLimit);

    chkCapitalisation = NamedCheckBox(this, QStringLiteral("chkCapitalisation"), QStringLiteral("Ca&pitalisation"));
    chkCapitalisation->setLayoutDirection(Qt::RightToLeft); // its text to the left of the box

    // The program's registration with the tax authority, for claims sent online.
    fraOnline = new QGroupBox(QStringLiteral("For claims sent online"), this);
    fraOnline->setObjectName(QStringLiteral("fraOnline"));
    auto *grid = new QGridLayout(fraOnline);
    // FormRows adds each labelled box as the next row of the group's grid; skip yields a row index
    // that is then filled by hand.
    FormRows rows(this, grid);
    const int addressLength = 255; // the longest setting
    txtVendorId = rows.box(QStringLiteral("txtVendorId"), QStringLiteral("&Vendor ID"), {.maxLength = 40});
    txtProductName = rows.box(QStringLiteral("txtProductName"), QStringLiteral("Product &name"), {.maxLength = 40});
    txtTestEndPoint =
        rows.box(QStringLiteral("txtTestEndPoint"), QStringLiteral("&Test end point"), {.maxLength = addressLength});
    txtLiveEndPoint =
        rows.box(QStringLiteral("txtLiveEndPoint"), QStringLiteral("&Live end point"), {.maxLength = addressLength});
    // Only the test end point gets a minimum width, set to 48 average character widths of its own
    // font.
    txtTestEndPoint->setMinimumWidth(txtTestEndPoint->fontMetrics().averageCharWidth() * 48);
    chkTestMessage = NamedCheckBox(this, QStringLiteral("chkTestMessage"), QStringLiteral("Send as test &messages"));
    SetTip(chkTestMessage, QStringLiteral("The service checks a test message and keeps nothing: no tax is claimed"));
    // The check box goes in column 1 of a row of its own, with no label beside it.
    grid->addWidget(chkTestMessage, rows.skip(), 1);
    // No folder chooser here: the path is typed (or pasted) into the box.
    txtSchemaFolder =
        rows.box(QStringLiteral("txtSchemaFolder"), QStringLiteral("&Schema folder"), {.maxLength = addressLength});
    SetTip(txtSchemaFolder, QStringLiteral("The folder that holds the tax authority's claim schemas (.xsd files)"));

    cmdOK = NamedButton(this, QStringLiteral("cmdOK"), QStringLiteral("&OK"));
    // OK is the default button, so Enter in any box runs okClicked.
    cmdOK->setDefault(true);
    cmdCancel = NamedButton(this, QStringLiteral("cmdCancel"), QStringLiteral("&Cancel"));

    auto *form = new QFormLayout;
    form->addRow(dateLabel, cmbDateFormat);
    form->addRow(fundLabel, txtDefaultFundName);
    form->addRow(limitLabel, txtAggregatedGiftLimit);
    auto *capitalisationRow = new QHBoxLayout;
    capitalisationRow->addWidget(chkCapitalisation);
    capitalisationRow->addStretch();
    form->addRow(capitalisationRow);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(fraOnline);
    layout->addSpacing(6);
    layout->addLayout(buttons);
    // SetFixedSize sizes the dialog to its layout and stops the user resizing it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // load runs before the buttons are wired, so the boxes already hold the stored values when the
    // dialog first shows.
    load();
    m_window->command(cmdOK, [this] { okClicked(); });
    m_window->command(cmdCancel, [this] { reject(); });
}

void frmOptions::load()
{
    // The options as they stand in the session; a date format that is not one of the two
    // entries (or none) shows the first.
    txtDefaultFundName->setText(m_s.DefaultFundName);
    chkCapitalisation->setChecked(m_s.Capitalisation != 0);
    // Example: a stored format equal to the second entry gives entry 1. One that differs only in
    // letter case gives -1, so the combo falls back to entry 0.
    const int entry = cmbDateFormat->findText(m_s.DefaultDateFormat, Qt::MatchExactly | Qt::MatchCaseSensitive);
    cmbDateFormat->setCurrentIndex(entry >= 0 ? entry : 0);
    // The limit is read from the database, not the session, and shown as format gives it;
    // okClicked parses that text back with GiftLimitFromText.
    txtAggregatedGiftLimit->setText(AggregatedGiftLimit(m_s.Db).format());
    const OnlineSettings online = LoadOnlineSettings(m_s.Db);
    txtVendorId->setText(online.vendorId);
    txtProductName->setText(online.productName);
    txtTestEndPoint->setText(online.testEndPoint);
    txtLiveEndPoint->setText(online.liveEndPoint);
    chkTestMessage->setChecked(online.testMessage);
    txtSchemaFolder->setText(online.schemaFolder);
}

void frmOptions::okClicked()
{
    // A limit that does not parse as an amount stops OK before anything is stored. The box is
    // focused with its text selected, so the next keystroke replaces it.
    const std::optional<Money> limit = GiftLimitFromText(txtAggregatedGiftLimit->text());
    if (!limit) {
        m_s.prompter->message(ScheduleText::GiftLimitNotAmount, Prompter::Icon::Exclamation);
        txtAggregatedGiftLimit->setFocus();
        txtAggregatedGiftLimit->selectAll();
        return;
    }
    OnlineSettings online;
    online.vendorId = txtVendorId->text();
    online.productName = txtProductName->text();
    online.testEndPoint = txtTestEndPoint->text();
    online.liveEndPoint = txtLiveEndPoint->text();
    online.testMessage = chkTestMessage->isChecked();
    online.schemaFolder = txtSchemaFolder->text();
    // StoreProgramRegistration returns the field it refused, or nothing on success. Only the two
    // end points are mapped back to a box: LiveEndPoint focuses the live box, and any other
    // refused field focuses the test box. On a refusal the limit and options are not stored
    // either, and the dialog stays open.
    if (const auto refused = StoreProgramRegistration(m_s, online)) {
        QLineEdit *box = *refused == OnlineField::LiveEndPoint ? txtLiveEndPoint : txtTestEndPoint;
        box->setFocus();
        box->selectAll();
        return;
    }
    // Reached only after both checks pass, so the limit and options are stored together with an
    // accepted registration.
    SetAggregatedGiftLimit(m_s.Db, *limit);
    StoreOptions(m_s, {cmbDateFormat->currentText(), txtDefaultFundName->text(), chkCapitalisation->isChecked()});
    accept();
}

} // namespace quill
