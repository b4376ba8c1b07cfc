// Every window as a screen reader meets it, through the accessibility interface the desktop's
// accessibility bus (AT-SPI) is a translation of: every control that takes input is named by
// its label, every value a window shows can be read (totals, headings, the entry a drop-down
// list shows, a text that changes), and every button's and option's default action (what a
// screen reader's "Press" or "Toggle" does) has the same effect as a mouse click.
// tests/accessibility/atspi_check.py asks the same of the real bus for a few windows.
#include "tests/support/WindowWitness.h"
#include <QAccessible>
#include <QCheckBox>
#include <QRadioButton>

using namespace quill;
using namespace quill::test;

class TestAccessibility : public QObject {
    Q_OBJECT
private slots:
    void namesAndValues_data();
    void namesAndValues();
    void actionsDoWhatAClickDoes_data();
    void actionsDoWhatAClickDoes();
};

void TestAccessibility::namesAndValues_data()
{
    QTest::addColumn<MakeWindow>("make");
    for (const WindowRow &row : EveryWindow())
        QTest::newRow(row.tag) << row.make;
}

void TestAccessibility::namesAndValues()
{
    QFETCH(MakeWindow, make);
    Opened o(make);
    QWidget *window = o.window;

    // Controls that take input: named by the label beside them, or by their own text.
    for (QWidget *w : Visible<QWidget>(window)) {
        const bool input = qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w) ||
                           qobject_cast<QAbstractItemView *>(w) || qobject_cast<QCheckBox *>(w) ||
                           qobject_cast<QRadioButton *>(w);
        if (!input)
            continue;
        QAccessibleInterface *reader = QAccessible::queryAccessibleInterface(w);
        QVERIFY2(reader, qPrintable(Describe(w)));
        const QString name = reader->text(QAccessible::Name);
        QString label;
        for (QLabel *l : window->findChildren<QLabel *>())
            if (l->buddy() == w)
                label = Shown(l);
        if (auto *b = qobject_cast<QAbstractButton *>(w))
            label = PlainText(b->text());
        if (!label.isEmpty())
            QVERIFY2(name == label,
                     qPrintable(Describe(w) + " is read as \"" + name + "\", its label is \"" + label + '"'));
        else
            QVERIFY2(!name.isEmpty(), qPrintable(Describe(w) + " has no label and no name"));

        // What a box holds is read as its value; a drop-down list's entry also as its text.
        if (auto *box = qobject_cast<QLineEdit *>(w); box && box->echoMode() == QLineEdit::Normal)
            QCOMPARE(reader->text(QAccessible::Value), box->text());
        if (auto *choice = qobject_cast<QComboBox *>(w)) {
            if (choice->count() == 0)
                choice->addItem(QStringLiteral("An entry"));
            for (int i = 0; i < choice->count(); ++i) {
                choice->setCurrentIndex(i);
                QCOMPARE(reader->text(QAccessible::Value), choice->currentText());
                QAccessibleTextInterface *text = reader->textInterface();
                QVERIFY2(text, qPrintable(Describe(w) + " has no text"));
                QCOMPARE(text->text(0, text->characterCount()), choice->currentText());
            }
        }
    }

    // Labels: read as they show their text, and as they show it after the window changes it
    // (a total filled in, a heading that tells what the list holds).
    for (QLabel *l : Visible<QLabel>(window)) {
        QAccessibleInterface *reader = QAccessible::queryAccessibleInterface(l);
        if (!Shown(l).isEmpty())
            QVERIFY2(reader->text(QAccessible::Name) == Shown(l),
                     qPrintable(Describe(l) + " shows \"" + Shown(l) + "\" and is read as \"" +
                                reader->text(QAccessible::Name) + '"'));
        if (l->buddy() || l->textFormat() == Qt::RichText || !l->pixmap().isNull())
            continue;
        const QString before = l->text();
        l->setText(QStringLiteral("12,345,678.90 & more"));
        QCOMPARE(reader->text(QAccessible::Name), QStringLiteral("12,345,678.90 & more"));
        l->setText(before);
    }
}

void TestAccessibility::actionsDoWhatAClickDoes_data()
{
    QTest::addColumn<MakeWindow>("make");
    for (const WindowRow &row : EveryWindow())
        QTest::newRow(row.tag) << row.make;
}

// Each button and option of a window, on a window of its own: pressed by its default action
// on one, clicked with the mouse on another; the two windows must then show the same, have
// asked the same and opened the same.
void TestAccessibility::actionsDoWhatAClickDoes()
{
    QFETCH(MakeWindow, make);
    QStringList names;
    {
        Opened o(make);
        for (QAbstractButton *b : Visible<QAbstractButton>(o.window))
            if (b->isEnabled() && !b->objectName().isEmpty())
                names << b->objectName();
    }
    for (const QString &name : std::as_const(names)) {
        QString action;
        QStringList acted, clicked;
        {
            Opened o(make);
            PutAway putAway(o.witness.seen, o.window);
            QAccessibleInterface *reader =
                QAccessible::queryAccessibleInterface(Child<QAbstractButton>(o.window, name));
            QAccessibleActionInterface *actions = reader->actionInterface();
            QVERIFY2(actions && !actions->actionNames().isEmpty(), qPrintable(name + " has no action"));
            action = actions->actionNames().first();
            actions->doAction(action);
            Settle();
            acted = Reaction(o.window, o.witness.seen).replaceInStrings(o.t.dir(), QStringLiteral("<folder>"));
        }
        {
            Opened o(make);
            PutAway putAway(o.witness.seen, o.window);
            ClickButton(Child<QAbstractButton>(o.window, name));
            Settle();
            clicked = Reaction(o.window, o.witness.seen).replaceInStrings(o.t.dir(), QStringLiteral("<folder>"));
        }
        for (qsizetype i = 0; i < std::max(acted.size(), clicked.size()); ++i) {
            const QString a = acted.value(i), c = clicked.value(i);
            QVERIFY2(a == c,
                     qPrintable(name + ": \"" + action + "\" gives \"" + a + "\" where a click gives \"" + c + '"'));
        }
    }
}

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
