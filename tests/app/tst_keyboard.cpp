// Every window from the keyboard and for a screen reader: an access key on every button and
// menu entry (none used twice in one window or menu), every box named by its label as a
// screen reader reads it, a list's tooltip also its description, and Tab in the order the
// controls are laid out (a choice of radio buttons is one stop).
#include "tests/support/EveryWindow.h"
#include "tests/support/TestSession.h"
#include "tests/support/WindowTest.h"
#include "app/base/Controls.h"
#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QAbstractItemView>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QTextBrowser>
#include <algorithm>
#include <functional>
#include <memory>

using namespace quill;
using namespace quill::test;

namespace {

// The access key of a text ("&Add Fund" gives A), or nothing.
QString AccessKey(const QString &text)
{
    const QKeySequence key = QKeySequence::mnemonic(text);
    return key.isEmpty() ? QString() : key.toString().remove(QStringLiteral("Alt+")).toUpper();
}

QString Describe(const QWidget *w)
{
    return QString::fromLatin1(w->metaObject()->className()) + u' ' + w->objectName();
}

bool IsBox(const QWidget *w)
{
    return qobject_cast<const QLineEdit *>(w) || qobject_cast<const QComboBox *>(w) ||
           qobject_cast<const QAbstractItemView *>(w);
}

// The controls Tab reaches, in the order they are laid out: top to bottom, and left to right
// within a row (controls whose heights overlap stand in one row).
QList<QWidget *> LaidOut(QWidget *window)
{
    QList<QWidget *> controls;
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (w->window() == window && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) &&
            !w->focusProxy())
            controls << w;
    }
    const auto rect = [window](QWidget *w) { return QRect(w->mapTo(window, QPoint()), w->size()); };
    std::sort(controls.begin(), controls.end(), [&](QWidget *a, QWidget *b) {
        const QRect ra = rect(a), rb = rect(b);
        const bool sameRow =
            ra.top() < rb.bottom() && rb.top() < ra.bottom() &&
            std::min(ra.bottom(), rb.bottom()) - std::max(ra.top(), rb.top()) > std::min(ra.height(), rb.height()) / 2;
        return sameRow ? ra.left() < rb.left() : ra.center().y() < rb.center().y();
    });
    // A group of option buttons is one stop, at its first button: the arrow keys move within it.
    QSet<QObject *> groups;
    controls.removeIf([&](QWidget *w) {
        const auto *option = qobject_cast<const QRadioButton *>(w);
        if (!option || !option->autoExclusive())
            return false;
        if (groups.contains(w->parent()))
            return true;
        groups.insert(w->parent());
        return false;
    });
    return controls;
}

} // namespace

class TestKeyboard : public QObject {
    Q_OBJECT
private slots:
    void everyWindow_data();
    void everyWindow();
};

void TestKeyboard::everyWindow_data()
{
    QTest::addColumn<MakeWindow>("make");
    for (const WindowRow &row : EveryWindow())
        QTest::newRow(row.tag) << row.make;
}

void TestKeyboard::everyWindow()
{
    QFETCH(MakeWindow, make);
    TestSession t;
    EveryWindowRegister(t);
    std::unique_ptr<QWidget> window(make(t.s));
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // A picture of every window to look at: QUILL_SCREENSHOTS=<folder> writes them there.
    if (const QString dir = qEnvironmentVariable("QUILL_SCREENSHOTS"); !dir.isEmpty())
        QVERIFY(window->grab().save(dir + u'/' + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-') +
                                    QStringLiteral(".png")));

    // Access keys: on every button, and none used twice in the window (labels' keys count).
    QMap<QString, QString> keys; // key -> what has it
    const auto claim = [&](const QString &key, const QString &what) {
        QVERIFY2(!keys.contains(key),
                 qPrintable(QStringLiteral("%1 and %2 share the access key %3").arg(keys.value(key), what, key)));
        keys.insert(key, what);
    };
    for (QAbstractButton *b : window->findChildren<QAbstractButton *>()) {
        if (!b->isVisible() || b->window() != window.get())
            continue;
        const QString key = AccessKey(b->text());
        QVERIFY2(!key.isEmpty(), qPrintable(Describe(b) + " \"" + b->text() + "\" has no access key"));
        claim(key, Describe(b));
    }
    for (QLabel *l : window->findChildren<QLabel *>()) {
        if (l->buddy() && !AccessKey(l->text()).isEmpty())
            claim(AccessKey(l->text()), Describe(l));
    }

    // Menus: every entry has an access key, unique within its menu; so has every menu title
    // within the menu bar.
    QList<QMenu *> menus = window->findChildren<QMenu *>();
    if (auto *main = qobject_cast<QMainWindow *>(window.get())) {
        QSet<QString> titles;
        for (QAction *m : main->menuBar()->actions()) {
            const QString key = AccessKey(m->text());
            QVERIFY2(!key.isEmpty() && !titles.contains(key), qPrintable(m->text()));
            titles.insert(key);
        }
    }
    for (QMenu *menu : menus) {
        QSet<QString> used;
        for (QAction *a : menu->actions()) {
            if (a->isSeparator())
                continue;
            const QString key = AccessKey(a->text());
            QVERIFY2(!key.isEmpty(), qPrintable(a->objectName() + " \"" + a->text() + "\" has no access key"));
            QVERIFY2(!used.contains(key), qPrintable(a->objectName() + " repeats the access key " + key));
            used.insert(key);
        }
    }

    // Boxes, as a screen reader reads them: named by their label; a list's tooltip is also
    // its description.
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (!IsBox(w) || !w->isVisible() || w->window() != window.get())
            continue;
        QAccessibleInterface *reader = QAccessible::queryAccessibleInterface(w);
        QVERIFY2(reader, qPrintable(Describe(w)));
        const QLabel *label = nullptr;
        for (QLabel *l : window->findChildren<QLabel *>())
            if (l->buddy() == w)
                label = l;
        const QString name = reader->text(QAccessible::Name);
        if (label)
            QCOMPARE(name, PlainText(label->text()));
        else
            QVERIFY2(!name.isEmpty(), qPrintable(Describe(w) + " has no label and no name"));
        if (!w->toolTip().isEmpty())
            QCOMPARE(reader->text(QAccessible::Description), w->toolTip());
    }

    // Tab goes through the controls as they are laid out, and comes round again.
    const QList<QWidget *> order = LaidOut(window.get());
    if (order.isEmpty())
        return;
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    order.first()->setFocus(Qt::TabFocusReason);
    QStringList expected, walked;
    for (QWidget *w : order)
        expected << Describe(w);
    for (int i = 0; i < order.size(); ++i) {
        walked << (QApplication::focusWidget() ? Describe(QApplication::focusWidget()) : QStringLiteral("nothing"));
        QWidget *from = QApplication::focusWidget();
        QTest::keyClick(from, Qt::Key_Tab);
        // Inside a help page Tab first goes from link to link, then on to the next control.
        for (int link = 0; link < 200 && qobject_cast<QTextBrowser *>(from) && QApplication::focusWidget() == from;
             ++link)
            QTest::keyClick(from, Qt::Key_Tab);
    }
    QCOMPARE(walked, expected);
    QCOMPARE(QApplication::focusWidget(), order.first());
}

QTEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
