#pragma once
#include <QLineEdit>
#include <QPushButton>
#include <QString>

namespace quill {

// Every control carries its name from the system's window layouts as its objectName (tests
// and later code find it by that name) and an accessible name equal to its visible label
// (what a screen reader says).

inline QPushButton *NamedButton(QWidget *parent, const QString &name, const QString &text)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setAccessibleName(text);
    return b;
}

inline QLineEdit *NamedBox(QWidget *parent, const QString &name, const QString &label)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setAccessibleName(label);
    return e;
}

} // namespace quill
