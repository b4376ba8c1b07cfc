#pragma once
// What window tests do to a window: find a control by its name, click it, pick a menu item,
// read what a list shows.
// Header only: the support library has no widgets; the window tests that include this do.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QStringList>
#include <QWidget>

namespace quill::test {

// The control of that name and kind; the test stops at once when there is none (a renamed
// control is a failure, not a crash further on).
template <class T = QWidget>
T *Child(const QObject *window, const QString &name)
{
    T *c = window->findChild<T *>(name);
    if (!c)
        qFatal("no control %s (%s) in %s", qPrintable(name), T::staticMetaObject.className(),
               qPrintable(window->objectName()));
    return c;
}

// The controls tests use most, by kind.
inline QLineEdit *Box(const QObject *window, const QString &name)
{
    return Child<QLineEdit>(window, name);
}
inline QLineEdit *Box(const QObject *window, const char *name)
{
    return Child<QLineEdit>(window, QLatin1String(name));
}
inline QPushButton *Button(const QObject *window, const char *name)
{
    return Child<QPushButton>(window, QLatin1String(name));
}
inline QRadioButton *Option(const QObject *window, const char *name)
{
    return Child<QRadioButton>(window, QLatin1String(name));
}
inline QCheckBox *Check(const QObject *window, const char *name)
{
    return Child<QCheckBox>(window, QLatin1String(name));
}

// A mouse click on a button, as the user makes it.
inline void Click(const QObject *window, const QString &name)
{
    QTest::mouseClick(Child<QAbstractButton>(window, name), Qt::LeftButton);
}

// A menu item (or any action) by its name.
inline QAction *Item(const QObject *window, const QString &name)
{
    return Child<QAction>(window, name);
}

// The lines a list shows, top to bottom.
inline QStringList Lines(const QAbstractItemView *list)
{
    QStringList out;
    for (int i = 0; i < list->model()->rowCount(); ++i)
        out << list->model()->index(i, 0).data().toString();
    return out;
}

// The numbers (donor, donation) a list's lines carry, top to bottom.
inline QList<qint32> Numbers(const QAbstractItemView *list)
{
    QList<qint32> out;
    for (int i = 0; i < list->model()->rowCount(); ++i)
        out << list->model()->index(i, 0).data(Qt::UserRole).toInt();
    return out;
}

} // namespace quill::test
