/*
 * Checks how the dispatcher turns a command name and JSON arguments into one call on a command
 * body, and what it replies. A table of rows drives the main test: each row is sent as text
 * through invokeJson(), compared with the expected call or error, then sent again as a parsed
 * object through invoke(), which must give the same outcome. RecordingCommandBodies takes the
 * place of the real bodies, so a call shows up as a line of text and nothing on the desktop
 * changes. A separate test covers a body that itself fails.
 */
#include "shell/CommandDispatcher.h"
#include "tests/shell/RecordingCommandBodies.h"

#include <QJsonDocument>
#include <QTest>

using lumivale::CommandDispatcher;
using lumivale::CommandReply;

namespace {

// Builds the full error text for one bad argument, so rows state only the parts that differ. With
// "ignore", "set_click_through" and "expected a boolean" it gives: invalid args `ignore` for
// command `set_click_through`: expected a boolean.
QString argError(const char *key, const char *command, const char *reason)
{
    return QStringLiteral("invalid args `%1` for command `%2`: %3")
        .arg(QLatin1String(key), QLatin1String(command), QLatin1String(reason));
}

// Argument text written with single quotes, for readable tables.
QByteArray json(const char *text)
{
    // Every single quote is replaced, so a value in a row cannot contain an apostrophe. Backslash
    // escapes pass through untouched for the JSON decoder to read.
    return QByteArray(text).replace('\'', '"');
}

} // namespace

// The slot ending in _data fills the table for the slot of the same name, which Qt Test then runs
// once per row. The pairing rests on the names alone, so both must be renamed together.
class TestCommandDispatcher : public QObject {
    Q_OBJECT

private slots:
    // Each row: the name and argument text the interface sends, the body
    // call that must follow (none when decoding fails) and the error text.
    void dispatchesByExactNameAndDecodedArguments_data()
    {
        // Rows stream their values in this column order, and the types must match those fetched in
        // the test. Plain string literals become QString when streamed.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("args");
        QTest::addColumn<QString>("expectedCall");
        QTest::addColumn<QString>("expectedError");

        // Fills whichever of the last two columns does not apply. The test picks its branch by
        // whether expectedError is empty, so a row must set exactly one of the two.
        const QString none;
        const char *notInteger = "expected a non-negative integer";

        // Every command reaches its body with its arguments decoded.
        QTest::newRow("enforce") << "enforce_screenshare_invisibility" << json("{}")
                                 << "enforceScreenshareInvisibility()" << none;
        // One list mixes an object and a four-number array, and both come out in the same x, y,
        // width, height order. The unknown key in the object is ignored, and 7.5 keeps its
        // fraction.
        QTest::newRow("selective, both rect forms")
            << "set_selective_click_through"
            << json("{'enabled':true,'rects':[{'x':1,'y':2,'width':3,'height':4,'extra':'x'},[5,6,7.5,8]]}")
            << "setSelectiveClickThrough(true,[1,2,3,4;5,6,7.5,8])" << none;
        QTest::newRow("selective off, empty rects")
            << "set_selective_click_through" << json("{'enabled':false,'rects':[]}")
            << "setSelectiveClickThrough(false,[])" << none;
        QTest::newRow("click-through")
            << "set_click_through" << json("{'ignore':false}") << "setClickThrough(false)" << none;
        QTest::newRow("monitors") << "get_available_monitors" << json("{}") << "getAvailableMonitors()"
                                  << none;
        QTest::newRow("position") << "set_screen_position" << json("{'position':'top-left'}")
                                  << "setScreenPosition(top-left)" << none;
        QTest::newRow("cycle") << "cycle_screen" << json("{}") << "cycleScreen()" << none;
        // For the optional position a missing key and an explicit null mean the same: the body
        // receives no value. The next row covers the null.
        QTest::newRow("monitor, no position")
            << "move_to_monitor" << json("{'monitorIndex':1}") << "moveToMonitor(1,<none>)" << none;
        QTest::newRow("monitor, null position")
            << "move_to_monitor" << json("{'monitorIndex':0,'position':null}") << "moveToMonitor(0,<none>)"
            << none;
        QTest::newRow("monitor, position")
            << "move_to_monitor" << json("{'monitorIndex':7,'position':'top-right'}")
            << "moveToMonitor(7,top-right)" << none;
        // What counts is the value, not the spelling: 2.0 has no fraction and is taken as 2, while
        // 1.5 further down is refused.
        QTest::newRow("monitor, index written 2.0")
            << "move_to_monitor" << json("{'monitorIndex':2.0}") << "moveToMonitor(2,<none>)" << none;
        // This is 2^53 + 1, which a double cannot hold. An index that passed through a double on
        // its way would arrive as 9007199254740992, so the row shows that whole numbers keep their
        // integer form.
        QTest::newRow("monitor, largest exact index")
            << "move_to_monitor" << json("{'monitorIndex':9007199254740993}")
            << "moveToMonitor(9007199254740993,<none>)" << none;
        QTest::newRow("cursor screen")
            << "move_to_cursor_screen" << json("{}") << "moveToCursorScreen()" << none;
        QTest::newRow("set auto-follow")
            << "set_auto_follow_screen" << json("{'enabled':false}") << "setAutoFollowScreen(false)" << none;
        QTest::newRow("get auto-follow")
            << "get_auto_follow_screen" << json("{}") << "getAutoFollowScreen()" << none;
        QTest::newRow("browser") << "open_browser" << json("{'url':'https://lumivale.test/a'}")
                                 << "openBrowser(https://lumivale.test/a)" << none;
        QTest::newRow("privacy, no key")
            << "open_privacy_settings" << json("{}") << "openPrivacySettings(<none>)" << none;
        QTest::newRow("privacy, null") << "open_privacy_settings" << json("{'settingType':null}")
                                       << "openPrivacySettings(<none>)" << none;
        QTest::newRow("privacy, screen") << "open_privacy_settings" << json("{'settingType':'screen'}")
                                         << "openPrivacySettings(screen)" << none;
        QTest::newRow("minimize") << "minimize_app_window" << json("{}") << "minimizeAppWindow()" << none;
        // Sizes are real numbers, not integers, so 400.5 reaches the body as it was written.
        QTest::newRow("resize") << "resize_app_window" << json("{'width':400.5,'height':600}")
                                << "resizeAppWindow(400.5,600)" << none;
        QTest::newRow("drag") << "start_dragging_window" << json("{}") << "startDraggingWindow()" << none;
        QTest::newRow("close") << "close_app_window" << json("{}") << "closeAppWindow()" << none;
        QTest::newRow("capture") << "capture_screen" << json("{}") << "captureScreen()" << none;
        QTest::newRow("permissions") << "check_system_permissions" << json("{}") << "checkSystemPermissions()"
                                     << none;
        // An unknown key does no harm, whatever its type. A repeated key is a different matter and
        // is refused in the rows ending in "twice" or "once escaped".
        QTest::newRow("extra keys ignored")
            << "set_click_through" << json("{'ignore':true,'other':[1]}") << "setClickThrough(true)" << none;

        // Names are matched byte for byte.
        QTest::newRow("other case") << "Cycle_screen" << json("{}") << none
                                    << "command Cycle_screen not found";
        // The name is echoed as it was sent, blank included, which is why the expected text has
        // two spaces before "not found".
        QTest::newRow("trailing blank")
            << "cycle_screen " << json("{}") << none << "command cycle_screen  not found";
        QTest::newRow("prefix") << "cycle" << json("{}") << none << "command cycle not found";
        // With an empty name nothing stands between the two spaces of the message, so both remain.
        QTest::newRow("empty name") << "" << json("{}") << none << "command  not found";

        // Decoding errors name command and key; nothing runs.
        QTest::newRow("rects required when disabling")
            << "set_selective_click_through" << json("{'enabled':false}") << none
            << argError("rects", "set_selective_click_through", "missing required key");
        QTest::newRow("boolean as string")
            << "set_selective_click_through" << json("{'enabled':'true','rects':[]}") << none
            << argError("enabled", "set_selective_click_through", "expected a boolean");
        // No conversion between types takes place: neither 1 nor the string 'true' in the row
        // above counts as a boolean.
        QTest::newRow("boolean as number") << "set_click_through" << json("{'ignore':1}") << none
                                           << argError("ignore", "set_click_through", "expected a boolean");
        // Null stands for "not given" only where an argument is optional. For a required one it is
        // a wrong type, and the error differs from that of a missing key.
        QTest::newRow("boolean as null")
            << "set_auto_follow_screen" << json("{'enabled':null}") << none
            << argError("enabled", "set_auto_follow_screen", "expected a boolean");
        QTest::newRow("three-number rect")
            << "set_selective_click_through" << json("{'enabled':true,'rects':[[1,2,3]]}") << none
            << argError("rects", "set_selective_click_through",
                   "item 0 is not a rectangle ({x, y, width, height} numbers or an array of four numbers)");
        // Items are counted from 0. The first rectangle is good and the second has five numbers,
        // so the error names item 1, and the good one is not applied on its own either.
        QTest::newRow("five-number rect")
            << "set_selective_click_through" << json("{'enabled':true,'rects':[[1,2,3,4],[1,2,3,4,5]]}")
            << none
            << argError("rects", "set_selective_click_through",
                   "item 1 is not a rectangle ({x, y, width, height} numbers or an array of four numbers)");
        QTest::newRow("rect without height")
            << "set_selective_click_through" << json("{'enabled':true,'rects':[{'x':1,'y':2,'width':3}]}")
            << none
            << argError("rects", "set_selective_click_through",
                   "item 0 is not a rectangle ({x, y, width, height} numbers or an array of four numbers)");
        // One text entry spoils the whole rectangle, even though '1' could be read as a number.
        QTest::newRow("rect with text number")
            << "set_selective_click_through" << json("{'enabled':true,'rects':[['1',2,3,4]]}") << none
            << argError("rects", "set_selective_click_through",
                   "item 0 is not a rectangle ({x, y, width, height} numbers or an array of four numbers)");
        // A single rectangle must still be wrapped in a list. Its error speaks of the argument as
        // a whole, not of an item.
        QTest::newRow("rects not a list")
            << "set_selective_click_through"
            << json("{'enabled':true,'rects':{'x':1,'y':2,'width':3,'height':4}}") << none
            << argError("rects", "set_selective_click_through", "expected an array of rectangles");
        // Duplicates are looked for inside nested objects too. The error names the top-level
        // argument, rects, and then the repeated inner key, x.
        QTest::newRow("rect key twice")
            << "set_selective_click_through"
            << json("{'enabled':true,'rects':[{'x':1,'y':2,'width':3,'height':4,'x':9}]}") << none
            << argError("rects", "set_selective_click_through", "duplicate key `x`");
        // Here the argument and the repeated key are the same, so the name appears twice in the
        // message. Neither true nor false wins; the call is refused.
        QTest::newRow("top-level key twice")
            << "set_click_through" << json("{'ignore':true,'ignore':false}") << none
            << argError("ignore", "set_click_through", "duplicate key `ignore`");
        QTest::newRow("key twice, once escaped")
            << "set_click_through" << json("{'ignore':true,'\\u0069gnore':false}") << none
            << argError("ignore", "set_click_through", "duplicate key `ignore`");
        // Unlike move_to_monitor, this command requires its position, so null is refused here.
        QTest::newRow("position null") << "set_screen_position" << json("{'position':null}") << none
                                       << argError("position", "set_screen_position", "expected a string");
        QTest::newRow("position missing")
            << "set_screen_position" << json("{}") << none
            << argError("position", "set_screen_position", "missing required key");
        QTest::newRow("index 1.5") << "move_to_monitor" << json("{'monitorIndex':1.5}") << none
                                   << argError("monitorIndex", "move_to_monitor", notInteger);
        QTest::newRow("index -1") << "move_to_monitor" << json("{'monitorIndex':-1}") << none
                                  << argError("monitorIndex", "move_to_monitor", notInteger);
        QTest::newRow("index \"1\"") << "move_to_monitor" << json("{'monitorIndex':'1'}") << none
                                     << argError("monitorIndex", "move_to_monitor", notInteger);
        // A whole number, but larger than 64 bits can hold. It must be refused, not cut down to
        // some other index.
        QTest::newRow("index 1e20") << "move_to_monitor" << json("{'monitorIndex':1e20}") << none
                                    << argError("monitorIndex", "move_to_monitor", notInteger);
        // One above the largest unsigned 64-bit value, 18446744073709551615. If it wrapped around,
        // it would become monitor 0.
        QTest::newRow("index 2^64") << "move_to_monitor" << json("{'monitorIndex':18446744073709551616}")
                                    << none << argError("monitorIndex", "move_to_monitor", notInteger);
        // Both arguments are wrong and only the index is reported, which fixes the order of
        // decoding: monitorIndex first, then position.
        QTest::newRow("index before position")
            << "move_to_monitor" << json("{'monitorIndex':-1,'position':5}") << none
            << argError("monitorIndex", "move_to_monitor", notInteger);
        // With a good index the check moves on to position. The reason says "or null" because this
        // argument is optional.
        QTest::newRow("position not text")
            << "move_to_monitor" << json("{'monitorIndex':1,'position':5}") << none
            << argError("position", "move_to_monitor", "expected a string or null");
        QTest::newRow("setting type not text")
            << "open_privacy_settings" << json("{'settingType':true}") << none
            << argError("settingType", "open_privacy_settings", "expected a string or null");
        QTest::newRow("url not text") << "open_browser" << json("{'url':1}") << none
                                      << argError("url", "open_browser", "expected a string");
        QTest::newRow("width as text") << "resize_app_window" << json("{'width':'400','height':600}") << none
                                       << argError("width", "resize_app_window", "expected a number");
        QTest::newRow("height missing") << "resize_app_window" << json("{'width':400}") << none
                                        << argError("height", "resize_app_window", "missing required key");
        // The top level is an array, so there is no key to name, and the text is written out here
        // instead of coming from argError().
        QTest::newRow("arguments not an object")
            << "cycle_screen" << json("[1]") << none
            << "invalid args for command `cycle_screen`: arguments must be a JSON object";
    }

    void dispatchesByExactNameAndDecodedArguments()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, args);
        QFETCH(QString, expectedCall);
        QFETCH(QString, expectedError);

        RecordingCommandBodies bodies;
        // The same object is passed for both interfaces, so a command sent to the wrong one would
        // still land in bodies.calls and show there.
        CommandDispatcher dispatcher(bodies, bodies);
        const CommandReply reply = dispatcher.invokeJson(name, args);

        if (expectedError.isEmpty()) {
            // Checked before the value is read, with the dispatcher's own error text as the
            // failure message.
            QVERIFY2(reply.ok(), qPrintable(reply.error()));
            // Comparing the whole list shows that the body ran exactly once, not merely that the
            // expected call is among others.
            QCOMPARE(bodies.calls, QStringList { expectedCall });
            QCOMPARE(reply.value(), QJsonValue(expectedCall));
        } else {
            QVERIFY(!reply.ok());
            QCOMPARE(reply.error(), expectedError);
            // An error must come before any body runs, so a refused command leaves no trace.
            QCOMPARE(bodies.calls, QStringList());
        }

        // The interface's door (a parsed object) agrees wherever the text held no duplicate key.
        const QJsonDocument document = QJsonDocument::fromJson(args);
        // A QJsonObject holds each key once, so a duplicate is gone before invoke() could see it,
        // and the [1] row has no object to pass. Duplicates are recognised by the word "twice" in
        // the row's name, so a new row of that kind needs it too.
        if (!document.isObject() || QByteArray(QTest::currentDataTag()).contains("twice"))
            return;
        // Fresh bodies for the second run, so that its calls can be compared with those of the
        // first one by one.
        RecordingCommandBodies objectBodies;
        CommandDispatcher objectDispatcher(objectBodies, objectBodies);
        const CommandReply objectReply = objectDispatcher.invoke(name, document.object());
        QCOMPARE(objectReply.ok(), reply.ok());
        // The error text is wrapped in a QJsonValue to give both branches one type, which lets a
        // single comparison cover success and failure.
        QCOMPARE(objectReply.ok() ? objectReply.value() : QJsonValue(objectReply.error()),
            reply.ok() ? reply.value() : QJsonValue(reply.error()));
        QCOMPARE(objectBodies.calls, bodies.calls);
    }

    // A body's failure differs from a decoding error: the text comes back as it is, with no
    // "invalid args" in front, and calls.size() is 1 because the body did run.
    void passesTheBodysErrorTextOnUnchanged()
    {
        RecordingCommandBodies bodies;
        bodies.failWith = QStringLiteral("screencapture failed to capture screen");
        CommandDispatcher dispatcher(bodies, bodies);
        const CommandReply reply = dispatcher.invoke(QStringLiteral("capture_screen"), {});
        QVERIFY(!reply.ok());
        QCOMPARE(reply.error(), bodies.failWith);
        QCOMPARE(bodies.calls.size(), 1);
    }
};

// Sets up a QCoreApplication only, so these tests need no display.
QTEST_GUILESS_MAIN(TestCommandDispatcher)
#include "tst_commanddispatcher.moc"
