// The sender ID and password in a real desktop keyring: the test starts a D-Bus session bus and
// an unlocked GNOME Keyring of its own (the Secret Service), and stops them at the end. The
// credentials are written, read back, overwritten and forgotten through KeyringCredentials, and
// neither the register's folder nor its database ever holds the password.
#include "tests/support/TestSession.h"
#include "engine/core/QuillError.h"
#include "engine/core/Settings.h"
#include "engine/online/OnlineSettings.h"
#include "app/base/KeyringCredentials.h"
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <dlfcn.h>

using namespace quill;
using quill::test::TestSession;

namespace {

constexpr int kStartTimeoutMs = 20000;

// Ends the test run when a keyring call hangs: the calls wait in an event loop of their own,
// which still runs this timer.
class Watchdog {
public:
    explicit Watchdog(int ms = 60000)
    {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout,
                         [ms] { qFatal("The keyring did not answer within %d ms: is the Secret Service stuck?", ms); });
        m_timer.start(ms);
    }

private:
    QTimer m_timer;
};

// The files under a folder whose bytes hold the text (as UTF-8 or UTF-16).
QStringList FilesHolding(const QString &folder, const QString &text)
{
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = f.readAll();
        const QByteArray utf16(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
        if (bytes.contains(text.toUtf8()) || bytes.contains(utf16))
            found << f.fileName();
    }
    return found;
}

// Every value of every table of the register that holds the text.
QStringList RowsHolding(Database &db, const QString &text)
{
    QStringList found;
    for (const QString &table : db.handle().tables(QSql::Tables)) {
        QSqlQuery q(db.handle());
        if (!q.exec(QStringLiteral("SELECT * FROM \"%1\"").arg(table)))
            found << QStringLiteral("%1 (could not be read)").arg(table);
        while (q.next())
            for (int i = 0; i < q.record().count(); ++i)
                if (q.value(i).toString().contains(text))
                    found << table + u'.' + q.record().fieldName(i);
    }
    return found;
}

// The keyring library talks to the bus through GLib, whose shared session connection ends the
// process (SIGTERM) when the bus goes away. The test stops its bus while connected to it, so it
// turns that off first. GLib is already loaded by the keyring library; its development headers
// are not needed for two calls.
void KeepRunningWhenTheBusCloses()
{
    void *gio = dlopen("libgio-2.0.so.0", RTLD_NOW | RTLD_NOLOAD);
    if (!gio)
        return; // never loaded: no connection to close
    using BusGet = void *(*)(int, void *, void **);
    using SetExitOnClose = void (*)(void *, int);
    using Unref = void (*)(void *);
    const auto busGet = reinterpret_cast<BusGet>(dlsym(gio, "g_bus_get_sync"));
    const auto setExitOnClose = reinterpret_cast<SetExitOnClose>(dlsym(gio, "g_dbus_connection_set_exit_on_close"));
    const auto unref = reinterpret_cast<Unref>(dlsym(RTLD_DEFAULT, "g_object_unref"));
    if (busGet && setExitOnClose && unref) {
        const int sessionBus = 2; // G_BUS_TYPE_SESSION
        if (void *connection = busGet(sessionBus, nullptr, nullptr)) {
            setExitOnClose(connection, 0);
            unref(connection);
        }
    }
    dlclose(gio);
}

// A session bus that starts nothing by itself: the Secret Service is the one this test starts,
// never one the bus would launch on demand (which would wait for a password nobody types).
const char kBusConfig[] = "<busconfig>\n"
                          "  <type>session</type>\n"
                          "  <listen>unix:dir=%1</listen>\n"
                          "  <auth>EXTERNAL</auth>\n"
                          "  <policy context='default'>\n"
                          "    <allow send_destination='*' eavesdrop='true'/>\n"
                          "    <allow eavesdrop='true'/>\n"
                          "    <allow own='*'/>\n"
                          "  </policy>\n"
                          "</busconfig>\n";

} // namespace

class TestKeyring : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void writeReadOverwriteForget();
    void twoRegistersKeepTwoSets();
    void throughTheCharityDetails();
    void unreachableKeyring();
    void cleanupTestCase();

private:
    void stopDaemons();

    QTemporaryDir m_home;
    QProcess m_bus, m_keyring;
};

void TestKeyring::initTestCase()
{
    QVERIFY(m_home.isValid());
    const QString runtime = m_home.filePath(QStringLiteral("run"));
    QVERIFY(QDir().mkpath(runtime));
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // A session bus of our own: its address is the first line it prints.
    const QString config = m_home.filePath(QStringLiteral("bus.conf"));
    QFile file(config);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QString::fromLatin1(kBusConfig).arg(runtime).toUtf8());
    file.close();
    m_bus.setProcessChannelMode(QProcess::SeparateChannels);
    m_bus.start(QStringLiteral("dbus-daemon"), {"--config-file=" + config, "--nofork", "--print-address"});
    QVERIFY2(m_bus.waitForStarted(kStartTimeoutMs), "dbus-daemon could not be started (package dbus-daemon)");
    QElapsedTimer clock;
    clock.start();
    while (!m_bus.canReadLine() && clock.elapsed() < kStartTimeoutMs)
        m_bus.waitForReadyRead(200);
    const QByteArray address = m_bus.readLine().trimmed();
    QVERIFY2(!address.isEmpty(), "dbus-daemon gave no address within 20 s");

    // GNOME Keyring in it, its login keyring made and unlocked with the password on its input.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromUtf8(address));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("HOME"), m_home.path());
    m_keyring.setProcessEnvironment(env);
    m_keyring.setProcessChannelMode(QProcess::MergedChannels);
    m_keyring.start(QStringLiteral("gnome-keyring-daemon"),
                    {"--foreground", "--unlock", "--components=secrets", "--replace"});
    QVERIFY2(m_keyring.waitForStarted(kStartTimeoutMs),
             "gnome-keyring-daemon could not be started (package gnome-keyring)");
    m_keyring.write("keyring test password");
    m_keyring.closeWriteChannel();

    // Ready when it owns the Secret Service's name on the bus.
    bool ready = false;
    clock.restart();
    while (!ready && clock.elapsed() < kStartTimeoutMs) {
        QProcess ask;
        ask.setProcessEnvironment(env);
        ask.start(QStringLiteral("dbus-send"), {"--session", "--print-reply", "--dest=org.freedesktop.DBus", "/",
                                                "org.freedesktop.DBus.NameHasOwner", "string:org.freedesktop.secrets"});
        ready = ask.waitForFinished(5000) && ask.readAll().contains("boolean true");
        if (!ready)
            QTest::qWait(100);
    }
    QVERIFY2(ready, qPrintable(QStringLiteral("The Secret Service did not come up within 20 s. gnome-keyring-daemon "
                                              "said: ") +
                               QString::fromLocal8Bit(m_keyring.readAll())));
    // Only now does this process use the bus: the keyring library connects on first use.
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
}

void TestKeyring::writeReadOverwriteForget()
{
    Watchdog watchdog;
    QTemporaryDir folder;
    KeyringCredentials keyring(folder.path());
    QCOMPARE(keyring.read(), std::nullopt);
    keyring.write({QStringLiteral("323412300001"), QStringLiteral("first password")});
    auto back = keyring.read();
    QVERIFY(back);
    QCOMPARE(back->senderId, QStringLiteral("323412300001"));
    QCOMPARE(back->password, QStringLiteral("first password"));

    // Overwritten whole; a password of any characters, a line break and quotes among them.
    const QString awkward = QStringLiteral(" p\u00e4ss\nw\"rd\\ ");
    keyring.write({QStringLiteral("ID-2"), awkward});
    back = KeyringCredentials(folder.path()).read(); // another object, the same key
    QVERIFY(back);
    QCOMPARE(back->senderId, QStringLiteral("ID-2"));
    QCOMPARE(back->password, awkward);

    keyring.forget();
    QCOMPARE(keyring.read(), std::nullopt);
    keyring.forget(); // nothing kept: still no error
}

void TestKeyring::twoRegistersKeepTwoSets()
{
    Watchdog watchdog;
    QTemporaryDir first, second;
    KeyringCredentials a(first.path()), b(second.path());
    QVERIFY(a.key() != b.key());
    // The key is the folder, however it is written.
    QCOMPARE(KeyringCredentials(first.path() + QStringLiteral("/./")).key(), a.key());
    a.write({QStringLiteral("A"), QStringLiteral("pa")});
    QCOMPARE(b.read(), std::nullopt);
    b.write({QStringLiteral("B"), QStringLiteral("pb")});
    QCOMPARE(a.read()->password, QStringLiteral("pa"));
    QCOMPARE(b.read()->password, QStringLiteral("pb"));
    a.forget();
    QCOMPARE(a.read(), std::nullopt);
    QCOMPARE(b.read()->senderId, QStringLiteral("B"));
    b.forget();
}

void TestKeyring::throughTheCharityDetails()
{
    Watchdog watchdog;
    TestSession t;
    KeyringCredentials keyring(t.dir());
    t.s.credentials = &keyring;
    const QString password = QStringLiteral("Never-In-The-Register-7");
    OfficialDetails d;
    d.firstName = QStringLiteral("Ann");
    d.lastName = QStringLiteral("Lee");
    d.senderId = QStringLiteral("323412300001");
    d.password = password;
    QCOMPARE(StoreCharityAndOfficialDetails(t.s, {QStringLiteral("Mill Trust"), QStringLiteral("AB12345")}, d).outcome,
             CharityDetailsOutcome::Stored);
    QCOMPARE(keyring.read()->password, password);
    QCOMPARE(GetParameter(t.s.Db, OnlineParam::OfficialFirstName), QStringLiteral("Ann"));

    // Boxes left blank keep the set the keyring holds.
    d.senderId.clear();
    d.password.clear();
    QCOMPARE(StoreCharityAndOfficialDetails(t.s, {QStringLiteral("Mill Trust"), QStringLiteral("AB12345")}, d).outcome,
             CharityDetailsOutcome::Stored);
    QCOMPARE(keyring.read()->password, password);
    QVERIFY(OnlineClaimNotReady(t.s.Db, keyring.read()).filter(QStringLiteral("sender ID")).isEmpty());

    QCOMPARE(RowsHolding(t.s.Db, password), QStringList{});
    QCOMPARE(RowsHolding(t.s.Db, QStringLiteral("323412300001")), QStringList{});
    t.s.Db.close();
    QCOMPARE(FilesHolding(t.dir(), password), QStringList{});
    keyring.forget();
}

void TestKeyring::unreachableKeyring()
{
    Watchdog watchdog;
    // The bus is there, the keyring is not: as on a desktop whose keyring has stopped.
    m_keyring.terminate();
    QVERIFY(m_keyring.waitForFinished(10000));
    QTemporaryDir folder;
    KeyringCredentials keyring(folder.path());
    try {
        keyring.write({QStringLiteral("ID"), QStringLiteral("pw")});
        QFAIL("a keyring that is not there took the credentials");
    } catch (const QuillError &e) {
        QVERIFY2(e.userText().startsWith(QStringLiteral("The desktop's keyring could not be reached, so the sender ID "
                                                        "and password cannot be kept.")),
                 qPrintable(e.userText()));
        QVERIFY(!e.details().isEmpty());
    }
    QVERIFY_THROWS_EXCEPTION(QuillError, keyring.read());
}

void TestKeyring::cleanupTestCase()
{
    stopDaemons();
}

void TestKeyring::stopDaemons()
{
    KeepRunningWhenTheBusCloses();
    for (QProcess *p : {&m_keyring, &m_bus}) {
        if (p->state() == QProcess::NotRunning)
            continue;
        p->terminate();
        if (!p->waitForFinished(5000)) {
            p->kill();
            p->waitForFinished(5000);
        }
    }
}

QTEST_GUILESS_MAIN(TestKeyring)
#include "tst_keyring.moc"
