// The Qt side of the engine's seams: the message box and the save dialog.
#include "app/base/QtFileChooser.h"
#include "app/base/QtPrompter.h"
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace quill;
using Buttons = Prompter::Buttons;
using Icon = Prompter::Icon;
using Answer = Prompter::Answer;

class TestQtSeams : public QObject {
    Q_OBJECT
private slots:
    void messageBox_data();
    void messageBox();
    void answers();
    void filters_data();
    void filters();
    void saveDialog_data();
    void saveDialog();
};

// Each row pairs the engine's buttons, icon and title with what the built QMessageBox must show.
// The Qt icon is held as an int so that one column can carry any QMessageBox::Icon value.
void TestQtSeams::messageBox_data()
{
    QTest::addColumn<Buttons>("buttons");
    QTest::addColumn<Icon>("icon");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("shownButtons");
    QTest::addColumn<int>("qtIcon");
    QTest::addColumn<QString>("shownTitle");
    // An empty title falls back to "Quillmere", as the first, second and fourth rows expect. The
    // engine's Exclamation is shown as QMessageBox::Warning.
    QTest::newRow("OK, no icon, no title")
        << Buttons::Ok << Icon::None << "" << QStringList{"OK"} << int(QMessageBox::NoIcon) << "Quillmere";
    QTest::newRow("OK/Cancel, question") << Buttons::OkCancel << Icon::Question << "" << QStringList{"OK", "Cancel"}
                                         << int(QMessageBox::Question) << "Quillmere";
    QTest::newRow("Yes/No, exclamation, titled")
        << Buttons::YesNo << Icon::Exclamation << "Amend Donation" << QStringList{"Yes", "No"}
        << int(QMessageBox::Warning) << "Amend Donation";
    QTest::newRow("Yes/No/Cancel, information")
        << Buttons::YesNoCancel << Icon::Information << "" << QStringList{"Yes", "No", "Cancel"}
        << int(QMessageBox::Information) << "Quillmere";
}

void TestQtSeams::messageBox()
{
    QFETCH(Buttons, buttons);
    QFETCH(Icon, icon);
    QFETCH(QString, title);
    QFETCH(QStringList, shownButtons);
    QFETCH(int, qtIcon);
    QFETCH(QString, shownTitle);
    // The text mixes a CR LF line end with a tag, so one call checks both things: the line end is
    // reduced to LF, and the markup is kept as literal text.
    auto box = QtPrompter::Build(QStringLiteral("First line\r\nSecond <b>line</b>"), buttons, icon, title);
    QCOMPARE(box->windowTitle(), shownTitle);
    QCOMPARE(int(box->icon()), qtIcon);
    QCOMPARE(box->text(), QStringLiteral("First line\nSecond <b>line</b>"));
    QCOMPARE(box->textFormat(), Qt::PlainText); // a name holding "<" is shown as typed
    QStringList texts;
    // Ampersands are stripped before comparing because a style may add mnemonics to the standard
    // button texts.
    for (QAbstractButton *b : box->buttons())
        texts << b->text().remove(u'&');
    // Both lists are sorted because the order of a message box's buttons follows the platform's
    // button layout, not the order the buttons were added in.
    texts.sort();
    shownButtons.sort();
    QCOMPARE(texts, shownButtons);
    // The first button is the default.
    QCOMPARE(box->defaultButton()->text().remove(u'&'),
             buttons == Buttons::OkCancel || buttons == Buttons::Ok ? QStringLiteral("OK") : QStringLiteral("Yes"));
}

void TestQtSeams::answers()
{
    QtPrompter prompter;
    // The click is queued on a zero-delay timer before ask is called. ask blocks in the box's
    // modal loop, and the timer fires only once that loop runs and the box is the active modal
    // widget.
    const auto press = [](QMessageBox::StandardButton button) {
        QTimer::singleShot(0, [button] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            QVERIFY(box);
            box->button(button)->click();
        });
    };
    // Each press is armed just before its own ask, so every queued click lands on the box of that
    // call. The four calls use the four button sets.
    press(QMessageBox::No);
    QCOMPARE(prompter.ask(QStringLiteral("Continue?"), Buttons::YesNo), Answer::No);
    press(QMessageBox::Yes);
    QCOMPARE(prompter.ask(QStringLiteral("Continue?"), Buttons::YesNoCancel), Answer::Yes);
    press(QMessageBox::Cancel);
    QCOMPARE(prompter.ask(QStringLiteral("Copy?"), Buttons::OkCancel), Answer::Cancel);
    press(QMessageBox::Ok);
    QCOMPARE(prompter.ask(QStringLiteral("Done"), Buttons::Ok), Answer::Ok);
}

void TestQtSeams::filters_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("qt");
    // The engine's filter alternates description and pattern fields, split by bars. In the Qt
    // form, "*.*" becomes "*".
    QTest::newRow("backup") << "Backup Files (*.bak)|*.bak|All Files (*.*)|*.*|"
                            << QStringList{"Backup Files (*.bak)", "All Files (*)"};
    // The closing bar is optional: without it, the last pair is still read.
    QTest::newRow("without a closing bar") << "CSV Files (*.csv)|*.csv" << QStringList{"CSV Files (*.csv)"};
    // When the description names no patterns, the pattern field is added in brackets, with its
    // semicolons turned into spaces.
    QTest::newRow("several patterns") << "Spreadsheets|*.xml;*.xls|" << QStringList{"Spreadsheets (*.xml *.xls)"};
    // An empty filter gives no Qt filters at all, not one empty entry.
    QTest::newRow("empty") << "" << QStringList{};
}

void TestQtSeams::filters()
{
    QFETCH(QString, filter);
    QFETCH(QStringList, qt);
    QCOMPARE(QtFileChooser::QtFilters(filter), qt);
}

void TestQtSeams::saveDialog_data()
{
    QTest::addColumn<QString>("proposed");
    QTest::addColumn<QString>("typed");  // empty: accept the proposed name; "-": cancel
    QTest::addColumn<QString>("chosen"); // relative to the dialog's folder; empty: cancelled
    QTest::newRow("the proposed name") << "quillbook.bak"
                                       << ""
                                       << "quillbook.bak";
    QTest::newRow("the default extension added") << "quillbook.bak"
                                                 << "march"
                                                 << "march.bak";
    QTest::newRow("an extension typed") << "quillbook.bak"
                                        << "march.copy"
                                        << "march.copy";
    QTest::newRow("cancelled") << "quillbook.bak"
                               << "-"
                               << "";
}

void TestQtSeams::saveDialog()
{
    QFETCH(QString, proposed);
    QFETCH(QString, typed);
    QFETCH(QString, chosen);
    // A fresh temporary folder is the dialog's starting folder, so chosen names resolve inside it
    // and no other files are touched.
    QTemporaryDir start;
    // Kept so the test can check that showing the dialog leaves the process's current directory as
    // it found it.
    const QString before = QDir::currentPath();
    QtFileChooser chooser(start.path());

    // The dialog is driven from a zero-delay timer because chooseSaveFile blocks in the dialog's
    // modal loop. Looking up "fileNameEdit" relies on Qt's own widget dialog being used rather
    // than a native one.
    QTimer::singleShot(0, [typed] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Backup Database"));
        QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
        if (typed == QLatin1String("-")) {
            dialog->reject();
            return;
        }
        if (!typed.isEmpty())
            dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(typed);
        // With nothing typed, the name box still holds the proposed name, so accepting returns
        // that name.
        QMetaObject::invokeMethod(dialog, "accept");
    });
    // The arguments are title, filter, default extension and proposed name. Typing "march" gets
    // "bak" appended to give march.bak, while "march.copy" keeps its own extension.
    const std::optional<QString> result = chooser.chooseSaveFile(
        {QStringLiteral("Backup Database"), QStringLiteral("Backup Files (*.bak)|*.bak|All Files (*.*)|*.*|"),
         QStringLiteral("bak"), proposed, true});
    // A cancelled dialog gives an empty optional; otherwise the result is the full path of the
    // name inside the starting folder.
    QCOMPARE(result.has_value(), !chosen.isEmpty());
    if (result)
        QCOMPARE(*result, QDir(start.path()).filePath(chosen));
    QCOMPARE(QDir::currentPath(), before);
}

QTEST_MAIN(TestQtSeams)
#include "tst_qtseams.moc"
