// Where the program finds the empty template: beside itself (a build, an unpacked copy) or
// in the data folder of an install, found from its own folder so any prefix works.
#include "engine/core/ProgramFiles.h"
#include "engine/core/Session.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace quill;

class ProgramFilesTest : public QObject {
    Q_OBJECT

private slots:
    void templateFound_data();
    void templateFound();
};

void ProgramFilesTest::templateFound_data()
{
    QTest::addColumn<bool>("beside");
    QTest::addColumn<bool>("installed");
    QTest::addColumn<QString>("expected"); // relative to the prefix

    QTest::newRow("a build: beside the program") << true << false << "bin/empty.mdb";
    QTest::newRow("an install: in the data folder") << false << true << "share/quillmere/empty.mdb";
    QTest::newRow("both: the one beside wins") << true << true << "bin/empty.mdb";
    QTest::newRow("neither: named beside the program") << false << false << "bin/empty.mdb";
}

void ProgramFilesTest::templateFound()
{
    QFETCH(bool, beside);
    QFETCH(bool, installed);
    QFETCH(QString, expected);

    QTemporaryDir prefix;
    QVERIFY(prefix.isValid());
    QVERIFY(QDir(prefix.path()).mkpath(QStringLiteral("bin")));
    QVERIFY(QDir(prefix.path()).mkpath(QStringLiteral("share/quillmere")));
    const auto touch = [&](const QString &relative) {
        QFile f(prefix.filePath(relative));
        QVERIFY(f.open(QIODevice::WriteOnly));
    };
    if (beside)
        touch(QStringLiteral("bin/empty.mdb"));
    if (installed)
        touch(QStringLiteral("share/quillmere/empty.mdb"));

    const QString bin = prefix.filePath(QStringLiteral("bin"));
    QCOMPARE(TemplatePath(bin), prefix.filePath(expected));
    // The session's template is the same rule, for the first start and the rebuild alike.
    Session s;
    s.ExecutableDirectory = bin;
    QCOMPARE(s.templatePath(), prefix.filePath(expected));
}

QTEST_GUILESS_MAIN(ProgramFilesTest)
#include "tst_programfiles.moc"
