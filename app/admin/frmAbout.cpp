/*
 * Builds the fixed-size about dialog: a large bold title, the version and legal notice, and the
 * database path beside the OK and System Info buttons, with an etched rule between. OK accepts the
 * dialog; System Info only shows a message through the session's prompter. Every label wraps its
 * words and can be selected with the mouse.
 */
#include "app/admin/frmAbout.h"
#include "app/base/Controls.h"
#include "app/base/WindowSkeleton.h"
#include "engine/core/Session.h"
#include "engine/core/Version.h"
#include <QDir>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quill {

namespace {

// No buddy is passed, so NamedLabel sets no accessible name and a screen reader reads the label as
// it shows its text, "&" included.
QLabel *AboutLabel(QWidget *parent, const char *name, const QString &text)
{
    QLabel *l = NamedLabel(parent, QLatin1String(name), text);
    l->setWordWrap(true);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

} // namespace

frmAbout::frmAbout(Session &s, QWidget *parent) : QDialog(parent), m_s(s), m_window(new WindowSkeleton(s, this))
{
    m_window->frame(QStringLiteral("frmAbout"), QStringLiteral("About ") + Version::Title,
                    WindowSkeleton::TitleAndClose | Qt::MSWindowsFixedSizeDialogHint);

    lblTitle = AboutLabel(this, "lblTitle", Version::Title);
    QFont big = lblTitle->font();
    // 1.6 times the dialog font's size: a 9 pt font becomes 14.4 pt.
    big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setBold(true);
    lblTitle->setFont(big);
    lblVersion = AboutLabel(this, "lblVersion", Version::Text);
    lblLegalNotice = AboutLabel(this, "lblLegalNotice", Version::LegalNotice);
    lblDatabase =
        AboutLabel(this, "lblDatabase", QStringLiteral("Database: ") + QDir::toNativeSeparators(m_s.DatabasePath));

    // An etched rule above the buttons.
    Line1 = new QFrame(this);
    Line1->setObjectName(QStringLiteral("Line1"));
    Line1->setFrameShape(QFrame::HLine);
    Line1->setFrameShadow(QFrame::Sunken);

    cmdOK = NamedButton(this, QStringLiteral("cmdOK"), QStringLiteral("&OK"));
    cmdOK->setDefault(true); // Enter; Esc closes the dialog as well
    cmdSysInfo = NamedButton(this, QStringLiteral("cmdSysInfo"), QStringLiteral("&System Info..."));
    // Only OK takes Enter; an auto-default System Info button would become the default whenever it
    // had focus.
    cmdSysInfo->setAutoDefault(false);

    auto *buttons = new QVBoxLayout;
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdSysInfo);
    auto *bottom = new QHBoxLayout;
    // Stretch 1 gives the path label all the width left of the buttons.
    bottom->addWidget(lblDatabase, 1);
    bottom->addLayout(buttons);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblTitle);
    layout->addWidget(lblVersion);
    layout->addWidget(lblLegalNotice);
    layout->addSpacing(8);
    layout->addWidget(Line1);
    layout->addLayout(bottom);
    // The minimum width stops the wrapped notice from folding into a tall narrow column; with
    // SetFixedSize the dialog then takes its layout's size and cannot be resized.
    lblLegalNotice->setMinimumWidth(420);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    m_window->command(cmdOK, [this] { accept(); });
    m_window->command(cmdSysInfo, [this] { StartSysInfo(); });
}

void frmAbout::StartSysInfo()
{
    // The text goes to whatever prompter the session holds at this moment.
    m_s.prompter->message(kNoSysInfo);
}

} // namespace quill
