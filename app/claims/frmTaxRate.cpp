/*
 * Builds a modal dialog that lists every stored basic rate of tax, one fixed-pitch line per year,
 * above two boxes for a year and its rate. The list is filled when the window is activated rather
 * than in the constructor, so its "no rates" message appears over a window already on screen.
 * Leaving the year box fills in that year's stored rate, if there is one, so an existing rate can
 * be seen before it is changed. OK hands both texts to SaveTaxRate and closes the dialog only when
 * that succeeds.
 */
#include "app/claims/frmTaxRate.h"
#include "app/base/Controls.h"
#include "app/base/WindowSkeleton.h"
#include "app/base/LineList.h"
#include "engine/claims/TaxRates.h"
#include "engine/core/Session.h"
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace quill {

frmTaxRate::frmTaxRate(Session &s, QWidget *parent) : QDialog(parent), m_s(s), m_window(new WindowSkeleton(s, this))
{
    m_window->frame(QStringLiteral("frmTaxRate"), QStringLiteral("Tax rate"), WindowSkeleton::TitleAndClose);

    // The lines are laid out in columns for a fixed-pitch font.
    lstTaxRates = NamedList(this, QStringLiteral("lstTaxRates"), QStringLiteral("Tax rates"));
    lstTaxRates->setFont(ListFont());
    lstTaxRates->setSelectionMode(QAbstractItemView::SingleSelection);

    txtYearEnded = NamedBox(this, QStringLiteral("txtYearEnded"), QString());
    SetTip(txtYearEnded, QStringLiteral("Enter year"));
    auto *yearLabel =
        NamedLabel(this, QStringLiteral("lblYearEnded"), QStringLiteral("Tax &year ended 5 April"), txtYearEnded);
    txtRate = NamedBox(this, QStringLiteral("txtRate"), QString());
    auto *rateLabel = NamedLabel(this, QStringLiteral("lblRate"), QStringLiteral("Basic &rate of tax"), txtRate);
    auto *percent = NamedLabel(this, QStringLiteral("lblPercent"), QStringLiteral("%"));

    cmdOK = NamedButton(this, QStringLiteral("cmdOK"), QStringLiteral("&OK"));
    cmdCancel = NamedButton(this, QStringLiteral("cmdCancel"), QStringLiteral("&Cancel"));
    cmdOK->setDefault(true);

    auto *boxes = new QGridLayout;
    boxes->addWidget(yearLabel, 0, 0);
    boxes->addWidget(txtYearEnded, 0, 1);
    boxes->addWidget(rateLabel, 1, 0);
    boxes->addWidget(txtRate, 1, 1);
    boxes->addWidget(percent, 1, 2);
    boxes->setColumnStretch(3, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lstTaxRates, 1);
    layout->addLayout(boxes);
    layout->addLayout(buttons);
    resize(360, 300);

    setTabOrder(lstTaxRates, txtYearEnded);
    setTabOrder(txtYearEnded, txtRate);
    setTabOrder(txtRate, cmdOK);
    setTabOrder(cmdOK, cmdCancel);

    // This runs before the user reaches the rate box by Tab, because the year box precedes it in
    // the tab order set above.
    m_window->lostFocus(txtYearEnded, [this] { yearLostFocus(); });
    m_window->command(cmdOK, [this] { okClicked(); });
    m_window->command(cmdCancel, [this] { reject(); });
    // Opened afresh for each use, so its one activation is its showing: "No tax rates set"
    // once, not again after every message box in front of it.
    m_window->activated([this] {
        FillTaxRates();
        txtYearEnded->setFocus(Qt::OtherFocusReason);
    });
}

void frmTaxRate::FillTaxRates()
{
    lstTaxRates->clear();
    const std::vector<TaxRateRow> rates = ReadTaxRates(m_s.Db);
    // The list has already been cleared, so with no rows it stays empty and only the message is
    // shown.
    if (rates.empty()) {
        m_s.prompter->message(TaxRateText::NoRates);
        return;
    }
    for (const TaxRateRow &row : rates)
        lstTaxRates->addItem(TaxRateLine(row));
}

void frmTaxRate::yearLostFocus()
{
    // When RateTextForYear has nothing for the typed year, the rate box keeps whatever it already
    // held.
    if (const std::optional<QString> rate = RateTextForYear(m_s.Db, txtYearEnded->text()))
        txtRate->setText(*rate);
}

void frmTaxRate::okClicked()
{
    // On failure the dialog stays open with the typed year and rate, so they can be corrected and
    // OK pressed again.
    if (SaveTaxRate(m_s, txtYearEnded->text(), txtRate->text()))
        accept();
}

void ShowTaxRate(Session &s, QWidget *parent)
{
    // The dialog is a temporary that is destroyed as soon as exec returns.
    frmTaxRate(s, parent).exec();
}

} // namespace quill
