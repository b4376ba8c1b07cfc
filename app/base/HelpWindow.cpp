/*
 * Builds the help window: Back, Forward and Home buttons, a note for a topic without a page, a
 * text browser over the resource pages, and a list of the current page's links. showTopic asks
 * HelpTopics for the page and loads it. Every page change then runs the sourceChanged handler,
 * which rebuilds the link list, hides the note unless showTopic is loading, and sets the title.
 */
#include "app/base/HelpWindow.h"
#include "app/base/HelpTopics.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QTextBlock>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "app/base/Controls.h"

namespace quill {

namespace {

// The pages carry no style of their own beyond their structure; the look is set here once.
const char *kStyle = R"(
body { font-size: 11pt; }
h1 { font-size: 17pt; color: #1f4e79; }
h2 { font-size: 13pt; color: #1f4e79; margin-top: 14px; }
h3 { font-size: 11pt; color: #1f4e79; }
p, li { line-height: 130%; }
.note { background-color: #fff4ce; }
.example { background-color: #eef4fa; }
code { font-family: "Liberation Mono", "Courier New", monospace; }
a { color: #0b5394; }
)";

QPushButton *ToolButton(const QString &name, const QString &text, QWidget *parent)
{
    QPushButton *b = NamedButton(parent, name, text);
    b->setAutoDefault(false);
    return b;
}

} // namespace

// Qt::Window makes it a window of its own even when it has a parent.
HelpWindow::HelpWindow(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(QStringLiteral("Quillmere Help"));

    m_back = ToolButton(QStringLiteral("cmdBack"), QStringLiteral("&Back"), this);
    m_forward = ToolButton(QStringLiteral("cmdForward"), QStringLiteral("&Forward"), this);
    m_home = ToolButton(QStringLiteral("cmdHome"), QStringLiteral("H&ome"), this);
    // Besides the access keys, the platform's Back and Forward keys also move through the history.
    m_back->setShortcut(QKeySequence::Back);
    m_forward->setShortcut(QKeySequence::Forward);

    m_note = new QLabel(this);
    m_note->setObjectName(QStringLiteral("lblNote"));
    m_note->setWordWrap(true);
    // Its colours match the .note style used in the pages.
    m_note->setStyleSheet(QStringLiteral("QLabel { background: #fff4ce; border: 1px solid #e0c060; padding: 6px; }"));
    m_note->hide();

    m_browser = new QTextBrowser(this);
    m_browser->setObjectName(QStringLiteral("txtHelp"));
    m_browser->setAccessibleName(QStringLiteral("Help page"));
    m_browser->setOpenExternalLinks(false);
    // The style is set on the document, so it applies to each page loaded into it; the search path
    // lets a relative name such as "funds.html" be found among the resources.
    m_browser->document()->setDefaultStyleSheet(QString::fromUtf8(kStyle));
    m_browser->setSearchPaths({QStringLiteral(":/help")});

    // A screen reader reads the page as text and does not offer its links; the same links, in
    // reading order, stand in a list beside it, each followed with Enter.
    m_links = new QListWidget(this);
    m_links->setObjectName(QStringLiteral("lstLinks"));
    m_links->setAccessibleName(QStringLiteral("Links on this page"));
    m_links->setMaximumWidth(220);
    auto *linksLabel = new QLabel(QStringLiteral("&Links on this page"), this);
    linksLabel->setBuddy(m_links);

    auto *bar = new QHBoxLayout;
    bar->addWidget(m_back);
    bar->addWidget(m_forward);
    bar->addWidget(m_home);
    bar->addStretch(1);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(m_note);
    auto *side = new QVBoxLayout;
    side->addWidget(linksLabel);
    side->addWidget(m_links, 1);
    auto *body = new QHBoxLayout;
    body->addWidget(m_browser, 1);
    body->addLayout(side);
    layout->addLayout(body, 1);
    resize(900, 640);

    connect(m_back, &QPushButton::clicked, m_browser, &QTextBrowser::backward);
    connect(m_forward, &QPushButton::clicked, m_browser, &QTextBrowser::forward);
    connect(m_home, &QPushButton::clicked, this, [this] { m_browser->setSource(HelpStartPage()); });
    connect(m_browser, &QTextBrowser::backwardAvailable, this, [this] { updateButtons(); });
    connect(m_browser, &QTextBrowser::forwardAvailable, this, [this] { updateButtons(); });
    // Each item holds the href as written in the page; it is resolved against the page shown, so
    // "funds.html" followed from qrc:/help/index.html opens qrc:/help/funds.html.
    connect(m_links, &QListWidget::itemActivated, this, [this](QListWidgetItem *item) {
        m_browser->setSource(m_browser->source().resolved(item->data(Qt::UserRole).toUrl()));
    });
    // Runs on every page change, whether it came from a link, Back, Forward, Home or showTopic.
    connect(m_browser, &QTextBrowser::sourceChanged, this, [this] {
        listLinks();
        // The note speaks of the page the window asked for; once the reader moves on, it goes.
        if (!m_showingNote)
            m_note->hide();
        // The title comes from the page's own title element; a page without one shows the
        // program's name alone.
        const QString title = m_browser->documentTitle();
        setWindowTitle(title.isEmpty() ? QStringLiteral("Quillmere Help")
                                       : QStringLiteral("Quillmere Help - ") + title);
    });
    updateButtons();
}

void HelpWindow::showTopic(const QString &topic)
{
    const HelpPage page = HelpPageForTopic(topic);
    // Held true while loading, so the sourceChanged handler leaves the note for the code below to
    // set.
    m_showingNote = true;
    // A topic whose page is already shown reloads it; this also happens when a second unknown
    // topic falls back to a start page already on show.
    if (m_browser->source() == page.url)
        m_browser->reload();
    else
        m_browser->setSource(page.url);
    m_showingNote = false;
    if (page.found) {
        m_note->hide();
    } else {
        // The topic appears as the window gave it, trimmed but not normalised.
        m_note->setText(QStringLiteral("There is no help page for this window yet (topic \"%1\"). "
                                       "The contents are shown instead.")
                            .arg(topic.trimmed()));
        m_note->show();
    }
}

void HelpWindow::listLinks()
{
    m_links->clear();
    const QTextDocument *doc = m_browser->document();
    QListWidgetItem *last = nullptr;
    QString lastHref;
    // Blocks and their fragments are walked in document order, so the list follows the reading
    // order.
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            const QString href = f.charFormat().isAnchor() ? f.charFormat().anchorHref() : QString();
            if (href.isEmpty()) {
                // Any text outside a link ends the run, so the same href appearing twice gives two
                // entries.
                lastHref.clear();
                continue;
            }
            // One link may span several fragments (a word in bold inside it).
            if (last && href == lastHref) {
                // Only the first fragment is simplified; later fragments are appended as they are.
                last->setText(last->text() + f.text());
                continue;
            }
            last = new QListWidgetItem(f.text().simplified(), m_links);
            last->setData(Qt::UserRole, QUrl(href));
            last->setToolTip(href);
            lastHref = href;
        }
        // A link never runs on into the next block, so the same href in the next paragraph starts
        // a new entry.
        lastHref.clear();
    }
    // The first link becomes current so the keyboard lands on it; an empty list has no current
    // row.
    m_links->setCurrentRow(m_links->count() ? 0 : -1);
}

QUrl HelpWindow::currentPage() const
{
    return m_browser->source();
}

void HelpWindow::updateButtons()
{
    // Also run at construction, before there is any history.
    m_back->setEnabled(m_browser->isBackwardAvailable());
    m_forward->setEnabled(m_browser->isForwardAvailable());
}

} // namespace quill
