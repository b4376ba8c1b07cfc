#include "app/shell/frmWelcome.h"
#include "app/base/Controls.h"
#include "app/base/WindowSkeleton.h"
#include "engine/core/Version.h"
#include "app/shell/frmMain.h"
#include "app/shell/BackgroundCheck.h"
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace quill {

namespace {

QLabel *CentredLabel(QWidget *parent, const char *name, const QString &text, bool cyan)
{
    QLabel *l = NamedLabel(parent, QLatin1String(name), text);
    l->setAlignment(Qt::AlignCenter);
    l->setWordWrap(true);
    if (cyan) {
        l->setAutoFillBackground(true);
        QPalette p = l->palette();
        p.setColor(QPalette::Window, QColor(128, 255, 255));
        p.setColor(QPalette::WindowText, Qt::black);
        l->setPalette(p);
    }
    return l;
}

} // namespace

frmWelcome::frmWelcome(Session &s, QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint), m_s(s), m_window(new WindowSkeleton(s, this))
{
    m_window->frame(QStringLiteral("frmWelcome"), kCaption);
    setFixedSize(420, 250);

    Label1 = CentredLabel(this, "Label1", Version::Title, true);
    QFont title(QStringLiteral("MS Sans Serif"));
    title.setStyleHint(QFont::SansSerif);
    title.setPointSize(24);
    Label1->setFont(title);
    Label1->setMinimumHeight(70);
    lblVersion = CentredLabel(this, "lblVersion", Version::Text, false);
    lblLegalNotice = CentredLabel(this, "lblLegalNotice", Version::LegalNotice, true);
    lblLegalNotice->setMargin(6);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(12);
    layout->addStretch();
    layout->addWidget(Label1);
    layout->addWidget(lblVersion);
    layout->addWidget(lblLegalNotice);
    layout->addStretch();

    // The frame just inside the window's edge; clicks pass through it to the window.
    Shape1 = new QFrame(this);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    Shape1->setFrameStyle(QFrame::Box | QFrame::Plain);
    Shape1->setLineWidth(4);
    Shape1->setGeometry(rect().adjusted(4, 4, -4, -4));
    Shape1->setAttribute(Qt::WA_TransparentForMouseEvents);
    Shape1->lower();

    // A click on a label is the label's, not the window's.
    for (QLabel *l : {Label1, lblVersion, lblLegalNotice})
        l->installEventFilter(this);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(kInterval);
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, &frmWelcome::showMainWindow);

    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect r(QPoint(), size());
        r.moveCenter(screen->availableGeometry().center());
        move(r.topLeft());
    }
    m_window->activated([this] { activated(); }, Showings::Every);
}

frmWelcome::~frmWelcome()
{
    if (m_prepared && m_prepared != m_main)
        delete m_prepared;
}

void frmWelcome::activated()
{
    if (!m_done && !Timer1->isActive())
        Timer1->start();
    if (!m_done && !m_prepared)
        QTimer::singleShot(0, this, &frmWelcome::prepareMainWindow);
}

void frmWelcome::prepareMainWindow()
{
    if (m_done || m_prepared)
        return;
    m_window->run([this] {
        auto *main = new frmMain(m_s);
        main->setAttribute(Qt::WA_DeleteOnClose);
        m_prepared = main;
        // Filled now; its first activation finds nothing changed and leaves it.
        main->fillList();
    });
}

void frmWelcome::closeEvent(QCloseEvent *event)
{
    // Closed some other way (the window manager, Alt+F4): the program still goes on to its
    // main window rather than ending before it has shown one.
    showMainWindow();
    QWidget::closeEvent(event);
}

void frmWelcome::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        showMainWindow();
    else
        QWidget::mouseReleaseEvent(event);
}

bool frmWelcome::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: return true;
    default: return QWidget::eventFilter(watched, event);
    }
}

void frmWelcome::showMainWindow()
{
    if (m_done)
        return;
    m_done = true;
    Timer1->stop();
    // The main window is shown before this one closes, so the program never stands without
    // a window (which would end it).
    if (m_prepared) {
        m_main = m_prepared;
    } else {
        m_main = new frmMain(m_s);
        m_main->setAttribute(Qt::WA_DeleteOnClose);
    }
    m_main->show();
    // Opening read only the catalogue; the whole file is checked now, without holding the
    // window up, and the check goes with the window.
    BackgroundCheck::Start(m_s, m_main);
    close();
}

} // namespace quill
