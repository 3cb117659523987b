/*
 * Tests a key-value store kept in a JSON file, working on real files in a temporary directory that
 * is removed after each test. Changes live in memory until save() writes them, and a second store
 * on the same path shows what reached the disk. The remaining tests cover damaged or unreadable
 * files, which must survive under another name, and a directory that cannot be created.
 */
#include "core/JsonFileStore.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QTemporaryDir>
#include <QTest>

using lumivale::JsonFileStore;

class TestJsonFileStore : public QObject {
    Q_OBJECT

private slots:
    void roundTripsThroughTheFile()
    {
        QTemporaryDir dir;
        // The directory "sub" does not exist yet, so save() has to create it.
        const QString path = dir.filePath(QStringLiteral("sub/store.dat"));
        {
            // The inner scope destroys this store before the next one is built, so the values
            // checked below can come only from the file.
            JsonFileStore store(path);
            QVERIFY(store.loadError().isEmpty());
            QVERIFY(store.get(QStringLiteral("a")).isUndefined());
            store.set(QStringLiteral("a"), QStringLiteral("x"));
            store.set(QStringLiteral("b"), 2);
            store.remove(QStringLiteral("b"));
            QVERIFY(store.save());
        }
        JsonFileStore again(path);
        QCOMPARE(again.get(QStringLiteral("a")).toString(), QStringLiteral("x"));
        QVERIFY(!again.contains(QStringLiteral("b")));
        // The mask covers the group and other bits of QFileDevice::Permissions, so a file readable
        // by its owner alone gives 0, while one readable by its group leaves 0x0040 and fails.
        QCOMPARE(QFile::permissions(path) & 0x0077, QFileDevice::Permissions());
        // One entry means that saving left no temporary file beside the store.
        QCOMPARE(QDir(dir.filePath(QStringLiteral("sub"))).entryList(QDir::Files).size(), 1);
    }

    void unsavedChangesStayInMemory()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("store.dat"));
        JsonFileStore store(path);
        store.set(QStringLiteral("k"), true);
        QVERIFY(!QFile::exists(path));
        // Reloading drops the pending change: no file was written, so there is nothing to read "k"
        // back from.
        store.reload();
        QVERIFY(!store.contains(QStringLiteral("k")));
    }

    void corruptFileIsReportedAndMovedAsideBeforeBeingReplaced_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::newRow("half written") << QByteArray("{\"lumivale_auth_token\": \"ab");
        // This is valid JSON, so a parse check alone would accept it; the store also needs an
        // object at the root.
        QTest::newRow("not an object") << QByteArray("[1,2,3]");
        // The length is given because the first byte is zero; without it the array would end there
        // and be empty.
        QTest::newRow("binary garbage") << QByteArray("\x00\xff\x10", 3);
    }

    void corruptFileIsReportedAndMovedAsideBeforeBeingReplaced()
    {
        QFETCH(QByteArray, contents);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("store.dat"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(contents);
        f.close();

        JsonFileStore store(path);
        QVERIFY(!store.loadError().isEmpty());
        // The half-written row breaks off inside this key's value, and no partial value may show
        // up as if it had been loaded.
        QVERIFY(!store.contains(QStringLiteral("lumivale_auth_token")));
        store.set(QStringLiteral("k"), 1);
        QVERIFY(store.save());

        // The suffix after "corrupt-" varies, so the file is found by pattern.
        const QStringList aside = QDir(dir.path()).entryList({ QStringLiteral("store.dat.corrupt-*") });
        QCOMPARE(aside.size(), 1);
        QFile kept(dir.filePath(aside.first()));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), contents);
        QCOMPARE(JsonFileStore(path).get(QStringLiteral("k")).toInt(), 1);
    }

    // Something at the store's path that cannot be opened (here a socket,
    // which even root cannot read) is kept, not replaced by the next save.
    void unreadableFileIsMovedAsideBeforeBeingReplaced()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("store.dat"));
        QLocalServer occupant;
        QVERIFY2(occupant.listen(path), qPrintable(occupant.errorString()));

        JsonFileStore store(path);
        QVERIFY(store.loadError().startsWith(QStringLiteral("cannot read ")));
        store.set(QStringLiteral("k"), 1);
        QVERIFY(store.save());

        // A socket is not a regular file, and QDir lists it only when System is among the filters.
        const QStringList aside
            = QDir(dir.path())
                  .entryList({ QStringLiteral("store.dat.corrupt-*") }, QDir::AllEntries | QDir::System);
        QCOMPARE(aside.size(), 1);
        QCOMPARE(JsonFileStore(path).get(QStringLiteral("k")).toInt(), 1);
    }

    void saveFailsCleanlyWhenTheDirectoryCannotBeMade()
    {
        QTemporaryDir dir;
        QFile blocker(dir.filePath(QStringLiteral("file")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // "file" is a regular file, so no directory of that name can be made to hold the store.
        JsonFileStore store(dir.filePath(QStringLiteral("file/store.dat")));
        store.set(QStringLiteral("k"), 1);
        QVERIFY(!store.save());
    }
};

QTEST_GUILESS_MAIN(TestJsonFileStore)
#include "tst_jsonfilestore.moc"
