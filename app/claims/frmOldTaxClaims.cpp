#include "app/claims/frmOldTaxClaims.h"
#include "app/base/Controls.h"
#include "app/base/WindowSkeleton.h"
#include "engine/claims/ClaimHistory.h"
#include "engine/core/Dates.h"
#include "engine/core/Session.h"
#include "engine/online/OnlineClaim.h"
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

namespace quill {

frmOldTaxClaims::frmOldTaxClaims(Session &s, QWidget *parent)
    : QDialog(parent), m_s(s), m_window(new WindowSkeleton(s, this))
{
    m_window->frame(QStringLiteral("frmOldTaxClaims"), QStringLiteral("Old Tax Claims"), WindowSkeleton::TitleAndClose);
    lstClaims = NamedList(this, QStringLiteral("lstClaims"), QStringLiteral("Old tax claims"));
    lstOnline = NamedList(this, QStringLiteral("lstOnline"), QStringLiteral("Claims sent online"));
    auto *onlineLabel = NamedLabel(this, QStringLiteral("lblOnline"), QStringLiteral("&Claims sent online"), lstOnline);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lstClaims);
    layout->addWidget(onlineLabel);
    layout->addWidget(lstOnline);
    resize(640, 420);

    // Claimed donations of an older file that carry no day are shown as a blank line; a day
    // with a recorded claim shows its number beside it.
    m_window->run([this] {
        for (const ClaimDay &line : OldClaimLines(m_s.Db))
            lstClaims->addItem(OldClaimLineText(line));
        lstOnline->addItems(OnlineClaimLines(m_s.Db, m_s.DefaultDateFormat));
    });
}

void ShowOldTaxClaims(Session &s, QWidget *parent)
{
    frmOldTaxClaims(s, parent).exec();
}

} // namespace quill
