// Platform layer: protected store, autostart entry, single instance, the program's plugins.
#include "core/paths.h"
#include "core/program_plugin.h"
#include "office/pdf_text_plugin.h"
#include "platform/autostart.h"
#include "platform/keychain_backend.h"
#include "platform/open_with_desktop.h"
#include "platform/protected_store.h"
#include "platform/single_instance.h"
#include "support/test_env.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <cstring>

namespace {
bool loaded(const char* library) {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(library);
}

// A runtime folder of the test's own for the single-instance slot; the previous one comes back
// when the test ends, also when it fails.
struct PrivateRuntimeDir {
    QTemporaryDir dir;
    const ScopedEnv runtime{"XDG_RUNTIME_DIR", dir.path().toUtf8()};
};
}  // namespace

class TstPlatform : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before any test calls into them: the plugins' libraries are not linked.
    void initTestCase() { QVERIFY(!loaded("libpoppler")); }

    void plugins_are_found_by_name_and_interface_version() {
        QCOMPARE(program_plugin_dir(), qEnvironmentVariable("HLT_TEST_PLUGIN_DIR"));
        // Another interface, or another version of this one, is refused from the file's
        // metadata before the plugin is loaded.
        QCOMPARE(program_plugin_object(QStringLiteral("hlt_keychain"), "org.helintong.Keychain/0"),
                 nullptr);
        QCOMPARE(program_plugin<PdfTextPlugin>(QStringLiteral("hlt_keychain")), nullptr);
        QVERIFY(!loaded("libqt6keychain"));
        QCOMPARE(program_plugin<PdfTextPlugin>(QStringLiteral("hlt_absent")), nullptr);
        QVERIFY(program_plugin<KeychainPlugin>(QStringLiteral("hlt_keychain")));
        QVERIFY(loaded("libqt6keychain"));
        // Without the test's folder the program folder alone is searched, where a test
        // executable has no plugins.
        const ScopedEnv unset("HLT_TEST_PLUGIN_DIR", QByteArray());
        QCOMPARE(program_plugin_dir(), get_app_dir());
        QCOMPARE(program_plugin<PdfTextPlugin>(QStringLiteral("hlt_pdf")), nullptr);
    }

    void sealed_secret_round_trips_and_rejects_tampering() {
        const QByteArray key = machine_user_key();
        QCOMPARE(key.size(), 32);
        QCOMPARE(machine_user_key(), key);  // stable for this machine and user
        const QByteArray secret = QStringLiteral("密码 p@ss").toUtf8();
        const QByteArray sealed = seal_secret(secret, key);
        QVERIFY(!sealed.contains(secret));
        QCOMPARE(open_secret(sealed, key), std::optional<QByteArray>(secret));
        // Two seals of one secret differ (fresh nonce).
        QVERIFY(seal_secret(secret, key) != sealed);
        // Every tampered byte, a wrong key and truncated input are refused.
        for (int i : {0, 5, int(sealed.size()) / 2, int(sealed.size()) - 1}) {
            QByteArray bad = sealed;
            bad[i] = char(bad[i] ^ 0x01);
            QVERIFY2(!open_secret(bad, key), qPrintable(QString::number(i)));
        }
        QByteArray other = key;
        other[0] = char(other[0] ^ 0x80);
        QVERIFY(!open_secret(sealed, other));
        QVERIFY(!open_secret(sealed.left(20), key));
        QVERIFY(!open_secret(QByteArray(), key));
        // The empty secret is a valid secret.
        QCOMPARE(open_secret(seal_secret(QByteArray(), key), key),
                 std::optional<QByteArray>(QByteArray()));
    }

    void file_store_keeps_secrets_private() {
        QTemporaryDir dir;
        const QString folder = dir.path() + "/HeLinSys";
        auto store = make_file_protected_store(folder);
        QVERIFY(!store->load("login_password"));
        QVERIFY(store->save("login_password", "s3cret"));
        QCOMPARE(store->load("login_password"), std::optional<QByteArray>("s3cret"));
        const QString path = folder + "/login_password.secret";
        const QFile::Permissions perms = QFile::permissions(path);
        QVERIFY(perms & QFile::ReadOwner);
        QVERIFY(!(perms &
                  (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther)));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(!file.readAll().contains("s3cret"));
        file.close();
        // A damaged file counts as no secret.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("garbage");
        file.close();
        QVERIFY(!store->load("login_password"));
        QVERIFY(store->remove("login_password"));
        QVERIFY(!QFile::exists(path));
        QVERIFY(store->remove("login_password"));  // removing nothing is fine
        // Names cannot leave the folder.
        QVERIFY(!store->save("../escape", "x"));
        QVERIFY(!QFile::exists(dir.path() + "/escape.secret"));
    }

    void autostart_entry_is_written_and_removed() {
        QTemporaryDir dir;
        const ScopedEnv config_home("XDG_CONFIG_HOME", dir.path().toUtf8());
        QVERIFY(!is_autostart_enabled());
        const QString program = dir.path() + "/程序 \"目录\"/helintong";
        QVERIFY(set_autostart(true, program).ok);
        QVERIFY(is_autostart_enabled());
        QFile file(autostart_entry_path());
        QVERIFY(autostart_entry_path().startsWith(dir.path()));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        QVERIFY(text.contains("[Desktop Entry]"));
        QVERIFY2(text.contains("Exec=\"" + dir.path() + "/程序 \\\"目录\\\"/helintong\""),
                 qPrintable(text));
        QVERIFY(set_autostart(false, program).ok);
        QVERIFY(!is_autostart_enabled());
        QVERIFY(set_autostart(false, program).ok);  // already off
    }

    void open_with_desktop_refuses_what_it_cannot_open_data() {
        QTest::addColumn<QString>("target");
        QTest::newRow("empty") << "";
        QTest::newRow("missing file") << "/nonexistent/村委会/文件.docx";
        QTest::newRow("missing file url") << "file:///nonexistent/x.pdf";
        QTest::newRow("script scheme") << "javascript:alert(1)";
        QTest::newRow("other scheme") << "smb://server/share";
    }
    void open_with_desktop_refuses_what_it_cannot_open() {
        QFETCH(QString, target);
        QVERIFY(!open_with_desktop(target));
    }

    void second_instance_hands_over_to_the_first() {
        const PrivateRuntimeDir runtime;
        const QString key = "tst-" + QString::number(QCoreApplication::applicationPid());
        SingleInstance first(key);
        QCOMPARE(first.acquire(), SingleInstance::Outcome::Primary);
        QSignalSpy spy(&first, &SingleInstance::activation_requested);
        {
            SingleInstance second(key);
            QCOMPARE(second.acquire(), SingleInstance::Outcome::Secondary);
        }
        QVERIFY(spy.wait(3000));
        // Another key is another slot.
        SingleInstance other(key + "-b");
        QCOMPARE(other.acquire(), SingleInstance::Outcome::Primary);
    }

    // A socket file left by a crashed copy does not block the next start; the socket is the
    // user's own; bytes other than the activation request raise nothing.
    void single_instance_socket_is_private_and_strict() {
        const PrivateRuntimeDir runtime;
        const QString key = "tst-strict-" + QString::number(QCoreApplication::applicationPid());
        SingleInstance first(key);
        {
            QFile stale(first.socket_path());
            QVERIFY(stale.open(QIODevice::WriteOnly));
        }
        QCOMPARE(first.acquire(), SingleInstance::Outcome::Primary);
        struct stat info;
        QCOMPARE(::stat(QFile::encodeName(first.socket_path()).constData(), &info), 0);
        QVERIFY(S_ISSOCK(info.st_mode));
        QCOMPARE(int(info.st_mode & 0077), 0);

        QSignalSpy spy(&first, &SingleInstance::activation_requested);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray path = QFile::encodeName(first.socket_path());
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        QCOMPARE(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        QCOMPARE(::write(fd, "hello\n", 6), ssize_t(6));
        ::close(fd);
        QVERIFY(!spy.wait(300));
    }
};

QTEST_GUILESS_MAIN(TstPlatform)
#include "tst_platform.moc"
