#include "app/claims/frmOldTaxClaims.h"
#include "app/base/Controls.h"
#include "app/base/WindowSkeleton.h"
#include "engine/claims/ClaimHistory.h"
#include "engine/core/Dates.h"
#include "engine/core/Session.h"
#include <QListWidget>
#include <QVBoxLayout>

namespace quill {

frmOldTaxClaims::frmOldTaxClaims(Session &s, QWidget *parent)
    : QDialog(parent), m_s(s), m_window(new WindowSkeleton(s, this))
{
    m_window->frame(QStringLiteral("frmOldTaxClaims"), QStringLiteral("Old Tax Claims"), WindowSkeleton::TitleAndClose);
    lstClaims = NamedList(this, QStringLiteral("lstClaims"), QStringLiteral("Old tax claims"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lstClaims);
    resize(240, 300);

    // Claimed donations of an older file that carry no day are shown as a blank line; a day
    // with a recorded claim shows its number beside it.
    m_window->run([this] {
        for (const ClaimDay &line : OldClaimLines(m_s.Db))
            lstClaims->addItem(OldClaimLineText(line));
    });
}

void ShowOldTaxClaims(Session &s, QWidget *parent)
{
    frmOldTaxClaims(s, parent).exec();
}

} // namespace quill
