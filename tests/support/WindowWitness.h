#pragma once
// A window of the table opened only to be looked at: its seams answer every question the
// cautious way and write down what they were asked, and what the window then shows can be
// taken down whole, so that two ways of doing one thing can be compared. Header only: the
// support library has no widgets.
#include "tests/support/EveryWindow.h"
#include "tests/support/TestSession.h"
#include "tests/support/WindowTest.h"
#include "app/base/Controls.h"
#include "engine/core/PrintSurface.h"
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QEventLoop>
#include <QTextDocument>
#include <QTimer>
#include <memory>

namespace quill::test {

// The seams of a window that is only looked at: every question is answered the cautious way
// (Cancel, No), every dialog is cancelled, and all of it is written down.
struct Witness : Prompter, FileChooser, PrintChooser, PrintPreviewer, HelpViewer {
    QStringList seen;

    Answer ask(const QString &text, Buttons buttons, Icon, const QString &title) override
    {
        seen << QStringLiteral("message: ") + title + u'|' + text;
        switch (buttons) {
        case Buttons::Ok: return Answer::Ok;
        case Buttons::OkCancel: return Answer::Cancel;
        case Buttons::YesNo:
        case Buttons::YesNoCancel: break;
        }
        return Answer::No;
    }
    std::optional<QString> chooseSaveFile(const SaveFileRequest &r) override
    {
        seen << QStringLiteral("save file: ") + r.title;
        return std::nullopt;
    }
    std::unique_ptr<PrintSurface> choosePrinter(QObject *) override
    {
        seen << QStringLiteral("print dialog");
        return nullptr;
    }
    void preview(QObject *, const std::function<void(PrintSurface &)> &) override { seen << QStringLiteral("preview"); }
    void showHelpTopic(QObject *, const QString &topic) override { seen << QStringLiteral("help: ") + topic; }
};

// One window of the table on a register of its own, shown, with its seams witnessed.
struct Opened {
    TestSession t;
    Witness witness;
    QPointer<QWidget> window;

    explicit Opened(const MakeWindow &make)
    {
        EveryWindowRegister(t);
        t.s.prompter = &witness;
        t.s.fileChooser = &witness;
        t.s.printChooser = &witness;
        t.s.printPreviewer = &witness;
        t.s.helpViewer = &witness;
        window = make(t.s);
        window->show();
        if (!QTest::qWaitForWindowExposed(window))
            qFatal("the window was not shown");
    }
    ~Opened() { delete window.data(); }
};

inline QString Describe(const QWidget *w)
{
    return QString::fromLatin1(w->metaObject()->className()) + u' ' + w->objectName();
}

// The text a label shows, as a person reads it.
inline QString Shown(const QLabel *l)
{
    QString text = l->text();
    if (l->textFormat() == Qt::RichText || (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(text))) {
        QTextDocument doc;
        doc.setHtml(text);
        text = doc.toPlainText();
    }
    return l->buddy() ? PlainText(text) : text;
}

template <class T>
QList<T *> Visible(QWidget *window)
{
    QList<T *> out;
    for (T *w : window->findChildren<T *>())
        if (w->isVisibleTo(window) && w->window() == window)
            out << w;
    return out;
}

// While it lives, every other window that opens (a message box, a window opened by a button,
// even inside its own event loop) is written down and put away: hidden, so it asks nothing of
// its own and its exec() returns.
class PutAway {
public:
    PutAway(QStringList &seen, QWidget *window) : m_seen(seen), m_window(window)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { sweep(); });
        m_timer.start(10);
    }
    void sweep()
    {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            // A progress dialog shows or not by how long the work takes: no part of the answer.
            if (top == m_window || !top->isVisible() || top->windowType() == Qt::ToolTip ||
                top->inherits("QComboBoxPrivateContainer") || top->inherits("QProgressDialog"))
                continue;
            m_seen << QStringLiteral("window: ") + Describe(top) + u'|' + top->windowTitle();
            top->hide();
        }
    }

private:
    QStringList &m_seen;
    QPointer<QWidget> m_window;
    QTimer m_timer;
};

// Runs the event loop for a while, as a person waits after pressing: an animated click ends.
inline void Settle()
{
    QEventLoop loop;
    QTimer::singleShot(250, &loop, &QEventLoop::quit);
    loop.exec();
}

// A mouse click on a button where a person clicks it: an option or a check box on its mark (a
// row stretched by its layout is wider than the part that takes a click), any other button in
// its middle.
inline void ClickButton(QAbstractButton *b)
{
    const bool marked = b->inherits("QRadioButton") || b->inherits("QCheckBox");
    QTest::mouseClick(b, Qt::LeftButton, {}, marked ? QPoint(std::min(8, b->width() / 2), b->height() / 2) : QPoint());
}

// What the window shows and has done: every control with its state and content, and what
// went through its seams.
inline QStringList Reaction(QWidget *window, const QStringList &seen)
{
    QStringList out = seen;
    if (!window)
        return out << QStringLiteral("window deleted");
    out << QStringLiteral("visible %1").arg(window->isVisible());
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (w->window() != window || w->objectName().isEmpty())
            continue;
        QString line =
            Describe(w) + QStringLiteral(" visible=%1 enabled=%2").arg(w->isVisibleTo(window)).arg(w->isEnabled());
        if (auto *box = qobject_cast<QLineEdit *>(w))
            line += u' ' + box->text();
        else if (auto *label = qobject_cast<QLabel *>(w))
            line += u' ' + label->text();
        else if (auto *button = qobject_cast<QAbstractButton *>(w))
            line += QStringLiteral(" checked=%1").arg(button->isChecked());
        else if (auto *choice = qobject_cast<QComboBox *>(w))
            line += u' ' + choice->currentText();
        else if (auto *list = qobject_cast<QAbstractItemView *>(w); list && list->model())
            line += u' ' + Lines(list).join(u'|');
        out << line;
    }
    return out;
}

} // namespace quill::test
