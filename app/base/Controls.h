#pragma once
#include <QString>
#include <functional>

class QAbstractButton;
class QAbstractItemView;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QWidget;

namespace quill {

// The makers of every window's controls. Each control carries its name from the system's
// window layouts as its objectName (tests and later code find it by that name) and an
// accessible name equal to its visible label (what a screen reader says). Texts carry their
// access key with "&" ("&Add Fund" shows "Add Fund" with A underlined; Alt+A presses it);
// the accessible name is the text without it.

// The text as shown and spoken: access-key marks removed ("&&" is a real "&").
QString PlainText(const QString &text);

QPushButton *NamedButton(QWidget *parent, const QString &name, const QString &text);

// A text box; label is the text of the label that stands beside it.
QLineEdit *NamedBox(QWidget *parent, const QString &name, const QString &label);

// A label; with a buddy, its access key moves the focus to the buddy, and the buddy is named
// by the label. Without one, "&" is shown as it is (a path, a legal notice), and a screen
// reader reads what the label shows now: a label whose text the window changes (a total, a
// heading) is read with its new text, never the one it was made with.
QLabel *NamedLabel(QWidget *parent, const QString &name, const QString &text, QWidget *buddy = nullptr);

QCheckBox *NamedCheckBox(QWidget *parent, const QString &name, const QString &text);

// A drop-down list that only offers its entries. A screen reader names it by its label, as
// any other box, not by the entry chosen (Qt's own reading of a combo box on Linux); the
// entry chosen is its value and its text.
QComboBox *NamedChoice(QWidget *parent, const QString &name, const QString &label);

QListWidget *NamedList(QWidget *parent, const QString &name, const QString &label);

// An option button, one of a choice; a tip is its tooltip.
QRadioButton *NamedOption(QWidget *parent, const QString &name, const QString &text, const QString &tip = {});

// A form of labelled text boxes, one to a row of a grid: the label (its access key moves the
// focus to the box) in the first column, the box in the second. The box is named by its
// label; a box without a label of its own (a second address line) is given its name. Tab
// takes the boxes in the order they are made.
//
//   FormRows rows(this, grid);
//   txtTitle = rows.box(QStringLiteral("txtTitle"), QStringLiteral("&Title"), {.maxLength = 4});
struct BoxRow {
    int maxLength = -1;     // none: the toolkit's own limit
    QString tip;            // its tooltip
    QString accessibleName; // for a box without a label; otherwise the label's text
};
class FormRows {
public:
    FormRows(QWidget *parent, QGridLayout *grid, int firstRow = 0) : m_parent(parent), m_grid(grid), m_row(firstRow) {}

    QLineEdit *box(const QString &name, const QString &label, const BoxRow &row = {});
    // The row the next box takes; skip() leaves it for something else.
    int row() const { return m_row; }
    int skip() { return m_row++; }
    QGridLayout *grid() const { return m_grid; }

private:
    QWidget *m_parent;
    QGridLayout *m_grid;
    int m_row;
};

// A to z typed into the box become capitals as they are typed (a postcode); what is pasted is
// left as it is.
void CapitalsAsTyped(QLineEdit *box);

// Runs `chosen` whenever the option button is turned on, whatever turned it on: a click, an
// arrow key, or a screen reader's "Toggle" action (a click alone misses the last). The program
// turns a button on itself with SetOption, which runs nothing.
void OnChosen(QAbstractButton *option, const std::function<void()> &chosen);
// Turns the option button on without running what OnChosen connected.
void SetOption(QAbstractButton *option, bool on = true);

// A control's tooltip, which is also what a screen reader gives as its description.
void SetTip(QWidget *control, const QString &tip);

// A list's pop-up menu opens from the keyboard as well: the Menu key and Shift+F10 ask for it
// (customContextMenuRequested) at the current line, as the right mouse button does where it
// is released.
void PopupFromKeyboard(QAbstractItemView *list);

} // namespace quill
