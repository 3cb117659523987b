/*
 * Tests the recorder that turns key presses into system-wide shortcuts, together with the object
 * that binds and stores them. A fake shell stands under GlobalKeys and keeps the accepted bindings
 * in a hash, so a test can follow a key press from KeyboardSettings through GlobalKeys to the
 * shell and read the outcome there, in the message and in the chips. The settings file sits in a
 * temporary directory made anew for each test, so a stored key does not reach the next one. The
 * defaults have to be bound before a test body starts, because the tests measure changes against
 * them.
 */
#include "client/bridge/GlobalKeys.h"
#include "core/DesktopFacilities.h"
#include "core/JsonFileStore.h"
#include "ui/live/KeyboardSettings.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace lumivale;

namespace {

// The shell's side of the keys: what is bound, and the keys other programs hold.
class KeyDesk : public DesktopFacilities {
public:
    // Action name to key text. An action without keys has no entry at all, so the tests use
    // contains() for absence and size() for the number of working keys.
    QHash<QString, QString> bound;
    QSet<QString> taken;
    // Empty until watchActions hands over a callback; calling it then stands for the user pressing
    // a bound key.
    std::function<void(const QString &)> performed;

    CommandReply callWindow(const QString &, const QJsonObject &) override
    {
        return CommandReply::failure({});
    }
    Status setKeyboardWanted(bool) override { return {}; }
    Status openUrl(const QString &) override { return {}; }
    void watchFocus(QObject *, std::function<void(bool)>) override { }
    void watchBroughtForward(QObject *, std::function<void()>) override { }
    Status bindShortcut(const QString &action, const QString &keys) override
    {
        // The old keys go first, so a refused or empty request leaves the action with nothing
        // rather than with its former keys.
        bound.remove(action);
        // Empty keys mean unbind. This succeeds and returns before the insert, or the hash would
        // keep an entry without keys.
        if (keys.isEmpty())
            return {};
        // Only the keys of other programs are refused. Two actions may hold the same keys on this
        // desk, so keeping them apart is left to GlobalKeys.
        if (taken.contains(keys))
            return Status::failure(keys + QStringLiteral(" is taken by another program"));
        bound.insert(action, keys);
        return {};
    }
    void watchActions(QObject *, std::function<void(const QString &)> callback) override
    {
        performed = std::move(callback);
    }
};

// Searches by name because the bindings come as a list of maps. An unknown action gives an empty
// map, whose fields then read as empty strings.
QVariantMap bindingOf(const GlobalKeys &keys, const QString &action)
{
    for (const QVariant &binding : keys.bindings()) {
        if (binding.toMap().value(QStringLiteral("name")) == action)
            return binding.toMap();
    }
    return {};
}

} // namespace

// The Keyboard section's recorder over the HUD's system-wide keys, and the
// keys kept across starts.
class KeyboardSettingsTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        m_home = std::make_unique<QTemporaryDir>();
        m_store = std::make_unique<JsonFileStore>(m_home->filePath(QStringLiteral("settings.json")));
        // Assigned in place, so the desk keeps its address while the last test's bindings, taken
        // keys and callback are dropped. It has to happen before the new GlobalKeys binds, or the
        // new bindings would be wiped.
        m_desk = KeyDesk();
        m_keys = std::make_unique<GlobalKeys>(&m_desk, m_store.get());
        m_keys->bindAll();
        // The recorder outlives each GlobalKeys, so it must be pointed at the new one every time.
        m_settings.setKeys(m_keys.get());
    }

    void defaultsAreBoundAndActionsAreHeard()
    {
        QCOMPARE(m_desk.bound.value(QStringLiteral("answer")), QStringLiteral("Ctrl+Alt+Return"));
        QCOMPARE(m_desk.bound.value(QStringLiteral("hide")), QStringLiteral("Ctrl+Alt+H"));
        // Counts the whole set of defaults, so adding or dropping one changes this number and the
        // one in the suspend test.
        QCOMPARE(m_desk.bound.size(), 14);
        QSignalSpy triggered(m_keys.get(), &GlobalKeys::triggered);
        m_desk.performed(QStringLiteral("next"));
        QCOMPARE(triggered.size(), 1);
        QCOMPARE(triggered.at(0).at(0).toString(), QStringLiteral("next"));
    }

    void sequenceText_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("text");
        QTest::newRow("letter") << int(Qt::Key_K) << int(Qt::ControlModifier | Qt::AltModifier)
                                << "Ctrl+Alt+K";
        QTest::newRow("enter") << int(Qt::Key_Return) << int(Qt::ControlModifier | Qt::AltModifier)
                               << "Ctrl+Alt+Return";
        QTest::newRow("super") << int(Qt::Key_F8) << int(Qt::MetaModifier) << "Meta+F8";
        QTest::newRow("keypad bit dropped")
            << int(Qt::Key_5) << int(Qt::ControlModifier | Qt::KeypadModifier) << "Ctrl+5";
        // A modifier by itself gives no text even though its own bit is set, which lets the
        // recorder wait for the rest of the combination.
        QTest::newRow("modifier alone") << int(Qt::Key_Control) << int(Qt::ControlModifier) << "";
        QTest::newRow("alt alone") << int(Qt::Key_Alt) << int(Qt::AltModifier | Qt::ControlModifier) << "";
    }
    void sequenceText()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, text);
        QCOMPARE(KeyboardSettings::sequenceText(key, Qt::KeyboardModifiers(modifiers)), text);
    }

    void recordingANewKeyBindsStoresAndSurvivesARestart()
    {
        m_settings.startRecording(QStringLiteral("ask"));
        QCOMPARE(m_settings.recording(), QStringLiteral("ask"));
        // A modifier first, then the combination.
        QVERIFY(m_settings.keyPressed(Qt::Key_Control, Qt::ControlModifier));
        QCOMPARE(m_settings.recording(), QStringLiteral("ask"));
        QVERIFY(m_settings.keyPressed(Qt::Key_Q, Qt::ControlModifier | Qt::ShiftModifier));
        QCOMPARE(m_settings.recording(), QString());
        QCOMPARE(m_desk.bound.value(QStringLiteral("ask")), QStringLiteral("Ctrl+Shift+Q"));
        QCOMPARE(m_settings.message(), QStringLiteral("Ctrl+Shift+Q set"));
        QCOMPARE(m_keys->chips().value(QStringLiteral("ask")).toString(), QStringLiteral("Ctrl+Shift+Q"));

        // The next start binds the user's key, not the default.
        KeyDesk desk;
        // Shares the store but not the desk, so whatever appears on the new desk was put there by
        // this second bindAll.
        GlobalKeys restarted(&desk, m_store.get());
        restarted.bindAll();
        QCOMPARE(desk.bound.value(QStringLiteral("ask")), QStringLiteral("Ctrl+Shift+Q"));
        QCOMPARE(desk.bound.value(QStringLiteral("answer")), QStringLiteral("Ctrl+Alt+Return"));
    }

    void aKeyAnotherProgramHoldsIsNamedAndLeftUnbound()
    {
        // Taken only after the defaults were bound, so the refusal comes from the recording and
        // not from setup.
        m_desk.taken.insert(QStringLiteral("Ctrl+Alt+J"));
        m_settings.startRecording(QStringLiteral("answer"));
        QVERIFY(m_settings.keyPressed(Qt::Key_J, Qt::ControlModifier | Qt::AltModifier));
        QCOMPARE(m_settings.message(), QStringLiteral("Ctrl+Alt+J is taken by another program"));
        QCOMPARE(bindingOf(*m_keys, QStringLiteral("answer")).value(QStringLiteral("error")).toString(),
            QStringLiteral("Ctrl+Alt+J is taken by another program"));
        // The default is gone too: the desk drops the old keys before it refuses the new ones.
        QVERIFY(!m_desk.bound.contains(QStringLiteral("answer")));
        // No chip claims a key that does not work.
        QVERIFY(!m_keys->chips().contains(QStringLiteral("answer")));

        // Going back to the default binds it again and clears the error left by the refusal.
        m_settings.reset(QStringLiteral("answer"));
        QCOMPARE(m_desk.bound.value(QStringLiteral("answer")), QStringLiteral("Ctrl+Alt+Return"));
        QCOMPARE(bindingOf(*m_keys, QStringLiteral("answer")).value(QStringLiteral("error")).toString(),
            QString());
    }

    void escapeKeepsTheKeyBackspaceRemovesIt()
    {
        m_settings.startRecording(QStringLiteral("hide"));
        QVERIFY(m_settings.keyPressed(Qt::Key_Escape, Qt::NoModifier));
        QCOMPARE(m_settings.recording(), QString());
        QCOMPARE(m_desk.bound.value(QStringLiteral("hide")), QStringLiteral("Ctrl+Alt+H"));

        m_settings.startRecording(QStringLiteral("hide"));
        // Backspace without a modifier is a command to the recorder, so the rule that a key needs
        // Ctrl, Alt or Super does not stop it.
        QVERIFY(m_settings.keyPressed(Qt::Key_Backspace, Qt::NoModifier));
        QVERIFY(!m_desk.bound.contains(QStringLiteral("hide")));
        QCOMPARE(
            bindingOf(*m_keys, QStringLiteral("hide")).value(QStringLiteral("keys")).toString(), QString());
        QVERIFY(!m_keys->chips().contains(QStringLiteral("hide")));
    }

    void aKeyWithoutCtrlAltOrSuperIsRefused()
    {
        m_settings.startRecording(QStringLiteral("next"));
        // The refused key is still swallowed, and the recording stays open for another try.
        QVERIFY(m_settings.keyPressed(Qt::Key_N, Qt::ShiftModifier));
        QCOMPARE(m_settings.recording(), QStringLiteral("next"));
        QVERIFY2(m_settings.message().contains(QLatin1String("add Ctrl, Alt or Super")),
            qPrintable(m_settings.message()));
        QCOMPARE(m_desk.bound.value(QStringLiteral("next")), QStringLiteral("Ctrl+Alt+PgDown"));
        // Not recording: the recorder lets keys be.
        m_settings.stopRecording();
        QVERIFY(!m_settings.keyPressed(Qt::Key_N, Qt::ControlModifier | Qt::AltModifier));
    }

    void aKeyTakenFromAnotherActionLeavesThatOneWithout()
    {
        // setBinding answers with the error text, so an empty string means the keys were bound.
        QCOMPARE(m_keys->setBinding(QStringLiteral("ask"), QStringLiteral("Ctrl+Alt+H")), QString());
        QCOMPARE(m_desk.bound.value(QStringLiteral("ask")), QStringLiteral("Ctrl+Alt+H"));
        QVERIFY(!m_desk.bound.contains(QStringLiteral("hide")));
        QCOMPARE(
            bindingOf(*m_keys, QStringLiteral("hide")).value(QStringLiteral("keys")).toString(), QString());
    }

    void recordingLetsGoOfTheKeysAndTakesThemBack()
    {
        m_keys->setSuspended(true);
        QVERIFY(m_desk.bound.isEmpty());
        m_keys->setSuspended(false);
        QCOMPARE(m_desk.bound.size(), 14);
    }

private:
    // Members are destroyed in reverse order, so the recorder and the keys go before the desk and
    // the store they were given pointers to, and the directory goes last.
    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<JsonFileStore> m_store;
    KeyDesk m_desk;
    std::unique_ptr<GlobalKeys> m_keys;
    KeyboardSettings m_settings;
};

QTEST_MAIN(KeyboardSettingsTest)
#include "tst_keyboardsettings.moc"
