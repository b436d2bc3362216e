// A part made on first use (ui::Lazy) and the global instance that stands for
// it (ui::Global): made once, on the first use through either; wired once,
// after it is made; the global cleared with its owner; a plain pointer set by
// a test replaces the lazy one.
#include "platform/ui/Lazy.h"

#include <QStringList>
#include <stdexcept>
#include <QTest>

namespace {

QStringList events;

struct Part {
    explicit Part(int v) : value(v) { events << QStringLiteral("made %1").arg(v); }
    ~Part() { events << QStringLiteral("gone %1").arg(value); }
    int value;
    int wired = 0;
};

ui::Global<Part> thePart;

}  // namespace

class TestLazy : public QObject {
    Q_OBJECT

private slots:
    void init() { events.clear(); }

    void madeOnceOnFirstUseThenWired_data()
    {
        QTest::addColumn<QString>("firstUse");
        QTest::newRow("member ->") << "member";
        QTest::newRow("global ->") << "global";
        QTest::newRow("global as pointer") << "pointer";
    }
    void madeOnceOnFirstUseThenWired()
    {
        QFETCH(QString, firstUse);
        {
            ui::Lazy<Part> lazy;
            lazy.set([] { return std::make_unique<Part>(7); },
                     [](Part &p) {
                         events << QStringLiteral("wired %1").arg(p.value);
                         ++p.wired;
                     },
                     &thePart);
            QVERIFY(!lazy.made());
            QVERIFY(!thePart.made());
            QVERIFY(events.isEmpty());

            int value = 0;
            if (firstUse == QLatin1String("member")) value = lazy->value;
            else if (firstUse == QLatin1String("global")) value = thePart->value;
            else value = static_cast<Part *>(thePart)->value;
            QCOMPARE(value, 7);
            QCOMPARE(events, (QStringList{"made 7", "wired 7"}));

            // Every later use reaches the same part, made and wired once.
            QCOMPARE(lazy.get(), thePart.get());
            QCOMPARE(lazy.made(), thePart.made());
            QCOMPARE(thePart->wired, 1);
            QCOMPARE(events.size(), 2);
        }
        QCOMPARE(events.last(), QStringLiteral("gone 7"));
        QVERIFY(!thePart.get());
    }

    // An owner destroyed before its part was used leaves the global empty,
    // and nothing is made on the way.
    void unusedPartIsNeverMade()
    {
        {
            ui::Lazy<Part> lazy;
            lazy.set([] { return std::make_unique<Part>(1); }, {}, &thePart);
        }
        QVERIFY(!thePart.get());
        QVERIFY(events.isEmpty());
    }

    // While the part is being made (its constructor, another part's maker),
    // it is not there yet: no second one is made.
    void noInstanceWhileBeingMade()
    {
        ui::Lazy<Part> lazy;
        Part *seenInside = reinterpret_cast<Part *>(1);
        lazy.set(
            [&] {
                seenInside = thePart.get();
                return std::make_unique<Part>(2);
            },
            {}, &thePart);
        QCOMPARE(thePart->value, 2);
        QCOMPARE(seenInside, nullptr);
        QCOMPARE(events, QStringList{"made 2"});
    }

    // A maker that fails leaves nothing made; the next use tries again.
    void failedMakeIsTriedAgain()
    {
        ui::Lazy<Part> lazy;
        bool fail = true;
        lazy.set([&] {
            if (fail) throw std::runtime_error("no part");
            return std::make_unique<Part>(4);
        });
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, lazy.get());
        QVERIFY(!lazy.made());
        fail = false;
        QCOMPARE(lazy->value, 4);
        QCOMPARE(events, QStringList{"made 4"});
    }

    // A test's own instance set on the global wins; the owner's part, made or
    // not, no longer answers through it, and the owner's end leaves it alone.
    void plainInstanceReplacesTheLazyOne()
    {
        Part own(9);
        {
            ui::Lazy<Part> lazy;
            lazy.set([] { return std::make_unique<Part>(3); }, {}, &thePart);
            thePart = &own;
            QCOMPARE(thePart->value, 9);
            QVERIFY(!lazy.made());
        }
        QCOMPARE(thePart.get(), &own);
        thePart = nullptr;
        QVERIFY(!thePart.get());
        QCOMPARE(events, QStringList{"made 9"});
    }
};

QTEST_GUILESS_MAIN(TestLazy)
#include "tst_lazy.moc"
