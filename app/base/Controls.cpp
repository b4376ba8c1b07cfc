#include "app/base/Controls.h"
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTextDocument>

namespace quill {

namespace {

// Qt names a choice-only combo box by its current entry on Linux (it expects the screen
// reader to find the label through the "labelled by" relation). A box named by its label,
// with the entry as its value, is what every other box does and what a reader expects. The
// accessibility bus carries no text value for a combo box, so the entry is also the box's
// (read-only) text, where a screen reader looks for what a combo box shows.
class LabelledChoiceAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit LabelledChoiceAccessible(QComboBox *box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

    void *interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    // The text: the entry shown, which cannot be selected or edited.
    void selection(int, int *start, int *end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int start, int end) const override { return entry().mid(start, end < 0 ? -1 : end - start); }
    int characterCount() const override { return int(entry().size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint &) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int *start, int *end) const override
    {
        *start = *end = offset;
        return {};
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return box()->accessibleName().isEmpty() ? box()->currentText() : box()->accessibleName();
        if (t == QAccessible::Value)
            return box()->currentText();
        return QAccessibleWidget::text(t);
    }
    // The entries, as Qt's own combo box gives them: the list of the pop-up.
    int childCount() const override { return 1; }
    QAccessibleInterface *child(int index) const override
    {
        return index == 0 ? QAccessible::queryAccessibleInterface(box()->view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return child && child->object() == box()->view() ? 0 : -1;
    }
    QStringList actionNames() const override
    {
        return QStringList{showMenuAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString &action) override
    {
        if (action == showMenuAction() || action == pressAction())
            box()->showPopup();
        else
            QAccessibleWidget::doAction(action);
    }

private:
    QComboBox *box() const { return static_cast<QComboBox *>(widget()); }
    QString entry() const { return box()->currentText(); }
};

// A label without a buddy, read as it shows its text now: "&" included (Qt's own reading
// drops it, as it would an access key), and the new text once the window changes it.
class ShownTextLabelAccessible : public QAccessibleWidget {
public:
    explicit ShownTextLabelAccessible(QLabel *label) : QAccessibleWidget(label, QAccessible::StaticText) {}

    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name || !widget()->accessibleName().isEmpty())
            return QAccessibleWidget::text(t);
        QString shown = label()->text();
        // Given a buddy after it was first read: its "&" marks an access key after all.
        if (label()->buddy())
            shown = PlainText(shown);
        if (label()->textFormat() == Qt::RichText ||
            (label()->textFormat() == Qt::AutoText && Qt::mightBeRichText(shown))) {
            QTextDocument doc;
            doc.setHtml(shown);
            return doc.toPlainText();
        }
        return shown;
    }

private:
    QLabel *label() const { return static_cast<QLabel *>(widget()); }
};

QAccessibleInterface *ReadableControlsFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("QComboBox")) {
        auto *box = qobject_cast<QComboBox *>(object);
        if (box && !box->isEditable())
            return new LabelledChoiceAccessible(box);
    }
    if (className == QLatin1String("QLabel")) {
        auto *label = qobject_cast<QLabel *>(object);
        if (label && !label->buddy() && label->pixmap().isNull())
            return new ShownTextLabelAccessible(label);
    }
    return nullptr;
}

void InstallFactory()
{
    static const bool installed = [] {
        QAccessible::installFactory(ReadableControlsFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

class KeyboardPopup : public QObject {
public:
    explicit KeyboardPopup(QAbstractItemView *list) : QObject(list), m_list(list) { list->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_list && event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            const bool menuKey = key->key() == Qt::Key_Menu && key->modifiers() == Qt::NoModifier;
            const bool shiftF10 = key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier;
            if (menuKey || shiftF10) {
                // At the current line (in the viewport's coordinates, as for a mouse click), or
                // at the list's top corner when it has none.
                const QRect line = m_list->visualRect(m_list->currentIndex());
                const QPoint at = line.isValid() ? line.bottomLeft() + QPoint(8, 0) : QPoint(4, 4);
                emit m_list->customContextMenuRequested(at);
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QAbstractItemView *m_list;
};

// Turns a to z typed into a box into capitals as they are typed, within the box's length.
class CapitalKeys : public QObject {
public:
    explicit CapitalKeys(QLineEdit *box) : QObject(box), m_box(box) { box->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_box || event->type() != QEvent::KeyPress)
            return false;
        const QString text = static_cast<QKeyEvent *>(event)->text();
        if (text.size() != 1 || text[0] < u'a' || text[0] > u'z')
            return false;
        if (m_box->text().size() < m_box->maxLength() || m_box->hasSelectedText())
            m_box->insert(text.toUpper());
        return true;
    }

private:
    QLineEdit *m_box;
};

} // namespace

QString PlainText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size())
            ++i; // "&x" shows x; "&&" shows "&"
        out += text[i];
    }
    return out;
}

QPushButton *NamedButton(QWidget *parent, const QString &name, const QString &text)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setAccessibleName(PlainText(text));
    return b;
}

QLineEdit *NamedBox(QWidget *parent, const QString &name, const QString &label)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setAccessibleName(PlainText(label));
    return e;
}

QLabel *NamedLabel(QWidget *parent, const QString &name, const QString &text, QWidget *buddy)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    // Only a label with a buddy reads "&" as an access key; any other shows its text as it is
    // and is read as it shows it, whatever the window later puts there.
    if (buddy) {
        l->setAccessibleName(PlainText(text));
        l->setBuddy(buddy);
        buddy->setAccessibleName(PlainText(text));
    }
    InstallFactory();
    return l;
}

QCheckBox *NamedCheckBox(QWidget *parent, const QString &name, const QString &text)
{
    auto *c = new QCheckBox(text, parent);
    c->setObjectName(name);
    c->setAccessibleName(PlainText(text));
    return c;
}

QComboBox *NamedChoice(QWidget *parent, const QString &name, const QString &label)
{
    InstallFactory();
    auto *c = new QComboBox(parent);
    c->setObjectName(name);
    c->setAccessibleName(PlainText(label));
    return c;
}

QListWidget *NamedList(QWidget *parent, const QString &name, const QString &label)
{
    auto *l = new QListWidget(parent);
    l->setObjectName(name);
    l->setAccessibleName(PlainText(label));
    return l;
}

QRadioButton *NamedOption(QWidget *parent, const QString &name, const QString &text, const QString &tip)
{
    auto *b = new QRadioButton(text, parent);
    b->setObjectName(name);
    b->setAccessibleName(PlainText(text));
    if (!tip.isEmpty())
        b->setToolTip(tip);
    return b;
}

QLineEdit *FormRows::box(const QString &name, const QString &label, const BoxRow &row)
{
    QLineEdit *e = NamedBox(m_parent, name, row.accessibleName.isEmpty() ? label : row.accessibleName);
    if (row.maxLength >= 0)
        e->setMaxLength(row.maxLength);
    if (!row.tip.isEmpty())
        e->setToolTip(row.tip);
    if (!label.isEmpty()) {
        auto *l = new QLabel(label, m_parent);
        l->setBuddy(e);
        m_grid->addWidget(l, m_row, 0);
    }
    m_grid->addWidget(e, m_row++, 1);
    return e;
}

void CapitalsAsTyped(QLineEdit *box)
{
    new CapitalKeys(box);
}

void OnChosen(QAbstractButton *option, const std::function<void()> &chosen)
{
    QObject::connect(option, &QAbstractButton::toggled, option, [chosen](bool on) {
        if (on)
            chosen();
    });
}

void SetOption(QAbstractButton *option, bool on)
{
    const QSignalBlocker quiet(option);
    option->setChecked(on);
}

void SetTip(QWidget *control, const QString &tip)
{
    control->setToolTip(tip);
    control->setAccessibleDescription(tip);
}

void PopupFromKeyboard(QAbstractItemView *list)
{
    new KeyboardPopup(list);
}

} // namespace quill
