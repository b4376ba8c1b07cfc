#pragma once
#include <QString>
#include <QStringList>
#include <QUrl>

namespace quill {

// Where each help topic's page lives. The windows name their topics ("/Admin/Funds"); the
// pages are HTML built into the program. This is the one table that joins the two.
struct HelpPage {
    QUrl url;          // the page to show
    bool found = true; // false: no page for the topic, so the start page is shown instead
};

// The start page ("Contents and Index", and an empty topic).
QUrl HelpStartPage();

// The page of a topic. Letter case, a leading "/", a trailing ".htm" and blanks written as
// underscores do not matter. A topic without a page gives the start page, found = false.
HelpPage HelpPageForTopic(const QString &topic);

// Every page, for the contents and for checks that each one can be reached.
QList<QUrl> HelpPages();

} // namespace quill
