// The word-list tokenizer and the character stripper.
#include "core/ktuStringUtils.h"

#include <QTest>

// Data-driven checks of ktuBuildWordList, which appends words to a caller's list, and ktuStripStr,
// which returns the text with characters removed.
class TestKtuStringUtils : public QObject {
    Q_OBJECT
private slots:
    void buildWordList_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("delimiters");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("trailing and doubled") << "a,,b," << "," << QStringList{"a", "b"};
        // Empty text, and text made only of delimiters, each append one empty word, while empty
        // pieces between words are dropped.
        QTest::newRow("empty text") << "" << "," << QStringList{""};
        QTest::newRow("delimiters only") << ",,," << "," << QStringList{""};
        QTest::newRow("leading") << ",,a" << "," << QStringList{"a"};
        QTest::newRow("one word") << "abc" << "," << QStringList{"abc"};
        // Only the comma splits here, so blanks stay inside the words.
        QTest::newRow("blanks belong to words") << " a b , c " << "," << QStringList{" a b ", " c "};
        QTest::newRow("runs everywhere") << ",,a,,,b,,c,," << "," << QStringList{"a", "b", "c"};
        // Every character of the delimiter string splits on its own, and the double space between
        // y and z yields no empty word.
        QTest::newRow("several delimiters") << "x; y  z;" << "; " << QStringList{"x", "y", "z"};
        QTest::newRow("comma not a delimiter") << "a,b;c" << ";" << QStringList{"a,b", "c"};
    }

    void buildWordList()
    {
        QFETCH(QString, text);
        QFETCH(QString, delimiters);
        QFETCH(QStringList, expected);
        // The list starts with one entry, so the comparison shows that new words are appended
        // after it and nothing is cleared.
        QStringList list{"kept"};
        ktuBuildWordList(text, &list, delimiters);
        QCOMPARE(list, QStringList{"kept"} + expected);
    }

    void buildWordListDefaultsToComma()
    {
        QStringList list;
        // With no delimiter argument only the comma splits, so the semicolon and the space stay
        // inside the words.
        ktuBuildWordList(QStringLiteral("a;b,c d"), &list);
        QCOMPARE(list, (QStringList{"a;b", "c d"}));
    }

    void buildWordListWithoutList()
    {
        // There is no check here: the test passes as long as the call with a null list returns.
        ktuBuildWordList(QStringLiteral("a,b"), nullptr);  // nothing happens
    }

    void stripStr_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("expected");
        QTest::newRow("dashes") << "12-34-5" << "-" << "12345";
        QTest::newRow("only the character") << "---" << "-" << "";
        QTest::newRow("absent") << "12345" << "-" << "12345";
        QTest::newRow("empty text") << "" << "-" << "";
        QTest::newRow("empty search") << "1-2" << "" << "1-2";
        QTest::newRow("case matters") << "AaA" << "a" << "AA";
        // A longer search loses its first character, as long as it occurs.
        QTest::newRow("two characters") << "xaby" << "ab" << "xby";
        // Every occurrence of the first search character goes, so both a's of aabb are removed and
        // bb remains.
        QTest::newRow("overlapping") << "aabb" << "ab" << "bb";
    }

    void stripStr()
    {
        QFETCH(QString, text);
        QFETCH(QString, search);
        QFETCH(QString, expected);
        QCOMPARE(ktuStripStr(text, search), expected);
    }
};

QTEST_GUILESS_MAIN(TestKtuStringUtils)
#include "tst_ktustringutils.moc"
