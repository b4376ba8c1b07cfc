#pragma once
#include "engine/core/Prompter.h"
#include "tests/support/Files.h" // FileHash, beside the checksum of the rows
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace quill {
class Database;
}

namespace quill::test {

// A checksum of the data: every row of every table (the engine's own left out), whatever the
// order of the rows or the layout of the file. Two files holding the same rows give the same
// value; a file with one row more, less or changed gives another.
QByteArray ContentChecksum(Database &db);
// Opens the file as the program would at start-up (a journal left by a crash is rolled back),
// takes the checksum and closes it. Empty when the file cannot be opened or is damaged.
QByteArray ContentChecksum(const QString &path, QString *why = nullptr);

// A prompter that answers every question Yes (OK for messages) and records what it was shown.
class AnsweringPrompter : public Prompter {
public:
    struct Shown {
        QString text;
        Buttons buttons;
        Icon icon;
    };
    Answer ask(const QString &text, Buttons buttons, Icon icon, const QString &title) override;
    QList<Shown> shown;
    QStringList texts() const;
};

} // namespace quill::test
