// The window command runner: every failure the engine throws ends the command with its plain
// words, and its technical detail, when it has any, in the message box's details.
#include "tests/support/TestSession.h"
#include "app/base/ReportErrors.h"
#include "engine/admin/DatabaseFiles.h"
#include "engine/core/Database.h"
#include "engine/core/Money.h"
#include "engine/core/Numbering.h"
#include "engine/core/PrintSurface.h"
#include <QTest>
#include <functional>

using namespace quill;
using namespace quill::test;
using Answer = Prompter::Answer;
using Buttons = Prompter::Buttons;
using Icon = Prompter::Icon;

// Registering the metatype lets the QTest data columns below carry the throwing commands as
// std::function values.
Q_DECLARE_METATYPE(std::function<void()>)

class TestCommandErrors : public QObject {
    Q_OBJECT
private slots:
    void failureIsTold_data();
    void failureIsTold();
};

// Each row pairs a command that throws with the box text it must produce and the details expected
// for each box shown.
void TestCommandErrors::failureIsTold_data()
{
    QTest::addColumn<std::function<void()>>("fail");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("details"); // one entry per box with a details section
    // The details join the message, the driver's text, a blank line and then the statement, all
    // with CRLF breaks, while the box shows plain words in their place.
    QTest::newRow("database") << std::function<void()>(
                                     [] { throw DbError("Cannot save the donor", "UPDATE [Donors]", "disk full", 13); })
                              << "Quillmere could not finish this: there is not enough space on the disk.\r\n"
                                 "Free some space on the disk, then try again."
                              << QStringList{"Cannot save the donor\r\ndisk full\r\n\r\nUPDATE [Donors]"};
    QTest::newRow("database file") << std::function<void()>([] {
        throw OpenError(OpenError::Kind::Damaged, "The database file quillbook.mdb is damaged.",
                        "file is not a database");
    }) << "The database file quillbook.mdb is damaged."
                                   << QStringList{"file is not a database"};
    // Its details used to be lost on the way to the user.
    QTest::newRow("file operation") << std::function<void()>([] {
        throw FileOpError("The backup could not be made.", "database or disk is full");
    }) << "The backup could not be made."
                                    << QStringList{"database or disk is full"};
    // Failures that carry only a message show it as the box text and give an empty details list.
    QTest::newRow("printer") << std::function<void()>([] { throw PrintError("The printer Office reported an error"); })
                             << "The printer Office reported an error" << QStringList{};
    QTest::newRow("stored value") << std::function<void()>([] {
        throw StoredValueError("Donation 7 holds an amount Quillmere cannot handle");
    }) << "Donation 7 holds an amount Quillmere cannot handle"
                                  << QStringList{};
    QTest::newRow("numbering") << std::function<void()>([] { throw NumberingError("There is no donor number left."); })
                               << "There is no donor number left." << QStringList{};
    // Exceptions of any other type fall back to their own message text.
    QTest::newRow("anything else") << std::function<void()>([] { throw std::runtime_error("out of memory"); })
                                   << "out of memory" << QStringList{};
}

void TestCommandErrors::failureIsTold()
{
    QFETCH(std::function<void()>, fail);
    QFETCH(QString, text);
    QFETCH(QStringList, details);
    // Each row gets a fresh session, so the prompter's expectations never carry over between rows.
    TestSession t;
    // Exactly one box is expected: the row's text, an Ok button and the exclamation icon.
    t.prompter.expect(text, Answer::Ok, Buttons::Ok, Icon::Exclamation);
    // The runner returns false when the command throws, and it shows the failure rather than
    // letting it escape.
    QVERIFY(!RunReportingErrors(t.s, fail));
    QVERIFY(t.prompter.done());
    QCOMPARE(t.prompter.details(), details);
    // With the prompter's only expectation used up, a command that returns normally must make the
    // runner report true.
    QVERIFY(RunReportingErrors(t.s, [] {}));
}

QTEST_MAIN(TestCommandErrors)
#include "tst_commanderrors.moc"
