#pragma once
#include "tests/support/ScriptedPrompter.h"
#include "engine/core/Session.h"
#include <QTemporaryDir>
#include <memory>

namespace quill::test {

// A fresh working folder with quillbook.mdb copied from the real template, opened as
// the session's Db, with a scripted prompter and a clock standing on a fixed day.
class TestSession {
public:
    explicit TestSession(QDate today = QDate(2005, 3, 7));
    ~TestSession();

    Session s;
    ScriptedPrompter prompter;
    FixedClock clock;

    QString dir() const { return m_dir.path(); }
    static QString templatePath();

    // Small helpers for setting up rows.
    void addDonor(qint32 number, const QString &surname, const QString &firstNames = {}, const QString &title = {},
                  bool declaration = false, QDate from = {}, QDate to = {}, bool oneOff = false);
    void setRate(int yearEnded, int rate);

private:
    QTemporaryDir m_dir;
};

} // namespace quill::test
