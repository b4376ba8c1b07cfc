/*
 * Turns the engine's prompts into modal Qt message boxes: Build maps the text, icon and button set
 * onto a QMessageBox, ask and detailedMessage show it over the window in front and wait, and
 * AnswerOf turns the pressed standard button back into the engine's answer.
 */
#include "app/base/QtPrompter.h"
#include "engine/core/Version.h"
#include <QApplication>
#include <QMessageBox>

namespace quill {

std::unique_ptr<QMessageBox> QtPrompter::Build(const QString &text, Buttons buttons, Icon icon, const QString &title,
                                               QWidget *parent)
{
    auto box = std::make_unique<QMessageBox>(parent);
    box->setObjectName(QStringLiteral("quillMessage"));
    box->setWindowTitle(title.isEmpty() ? Version::Title : title);
    box->setTextFormat(Qt::PlainText);
    // CR LF is folded first and a lone CR after, so "a\r\nb\rc" becomes "a\nb\nc"; the other order
    // would turn each CR LF into two line breaks.
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(u'\r', u'\n');
    box->setText(shown);
    // An icon outside these four leaves the box with no icon set.
    switch (icon) {
    case Icon::None: box->setIcon(QMessageBox::NoIcon); break;
    case Icon::Question: box->setIcon(QMessageBox::Question); break;
    case Icon::Exclamation: box->setIcon(QMessageBox::Warning); break;
    case Icon::Information: box->setIcon(QMessageBox::Information); break;
    }
    // The first button is the default one, as the users know it; Esc answers Cancel where
    // there is one, OK on a plain message, and nothing on a Yes/No question.
    switch (buttons) {
    case Buttons::Ok:
        box->setStandardButtons(QMessageBox::Ok);
        box->setDefaultButton(QMessageBox::Ok);
        box->setEscapeButton(QMessageBox::Ok);
        break;
    case Buttons::OkCancel:
        box->setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box->setDefaultButton(QMessageBox::Ok);
        box->setEscapeButton(QMessageBox::Cancel);
        break;
    case Buttons::YesNo:
        box->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box->setDefaultButton(QMessageBox::Yes);
        break;
    case Buttons::YesNoCancel:
        box->setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        box->setDefaultButton(QMessageBox::Yes);
        box->setEscapeButton(QMessageBox::Cancel);
        break;
    }
    return box;
}

// Cancel, and any code this does not name, comes back as Cancel.
Prompter::Answer QtPrompter::AnswerOf(int standardButton)
{
    switch (standardButton) {
    case QMessageBox::Ok: return Answer::Ok;
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    default: return Answer::Cancel;
    }
}

namespace {
QWidget *frontWindow()
{
    // A modal window, when one is up, is the one in front; with no active window at all the box
    // has no parent.
    QWidget *parent = QApplication::activeModalWidget();
    return parent ? parent : QApplication::activeWindow();
}
} // namespace

void QtPrompter::detailedMessage(const QString &text, const QString &details, Icon icon)
{
    auto box = Build(text, Buttons::Ok, icon, {}, frontWindow());
    if (!details.isEmpty()) {
        // Details have only CR LF folded; a lone CR is left as it is.
        QString shown = details;
        shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        box->setDetailedText(shown);
    }
    box->exec();
}

Prompter::Answer QtPrompter::ask(const QString &text, Buttons buttons, Icon icon, const QString &title)
{
    auto box = Build(text, buttons, icon, title, frontWindow());
    const int pressed = box->exec();
    // A Yes/No box closed some other way (the window manager) counts as No.
    if (buttons == Buttons::YesNo && pressed != QMessageBox::Yes)
        return Answer::No;
    // A one-button box answers Ok however it was closed.
    if (buttons == Buttons::Ok)
        return Answer::Ok;
    // Here the box is OkCancel or YesNoCancel, and exec returned the standard button that closed
    // it.
    return AnswerOf(pressed);
}

} // namespace quill
