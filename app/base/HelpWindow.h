#pragma once
#include <QUrl>
#include <QWidget>

class QLabel;
class QListWidget;
class QPushButton;
class QTextBrowser;

namespace quill {

// The help window: the program's help pages in a browser with Back, Forward and Home. It is
// not modal, so the user can read it beside the window it explains.
class HelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit HelpWindow(QWidget *parent = nullptr);

    // Shows the page of a topic; a topic without a page shows the start page with a note.
    void showTopic(const QString &topic);
    QUrl currentPage() const;
    QTextBrowser *browser() const { return m_browser; }
    QListWidget *links() const { return m_links; }

private:
    void updateButtons();
    void listLinks();

    QTextBrowser *m_browser;
    QListWidget *m_links;
    QLabel *m_note;
    QPushButton *m_back;
    QPushButton *m_forward;
    QPushButton *m_home;
    bool m_showingNote = false;
};

} // namespace quill
