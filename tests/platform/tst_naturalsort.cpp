// Names in the order a person expects, for lists of texts and for tree
// levels (which sort by collation keys computed once per item): both give
// the same order.

#include "platform/ui/naturalsort.h"

#include <QtTest/QTest>
#include <QtWidgets/QTreeWidgetItem>

#include <algorithm>
#include <memory>

// Each data row is checked twice, once through the string-list overload of sortNaturally and once
// through the tree-item overload, and both must give the same expected order.
class TestNaturalSort : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void order_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("expected");
        // Digit runs compare as numbers, so "Ф-2" comes before "Ф-10". By code points, "1" comes
        // before "2", which would put "Ф-10" first.
        QTest::newRow("numbers inside names") << QStringList{"Ф-10", "Ф-2", "Ф-1"} << QStringList{"Ф-1", "Ф-2", "Ф-10"};
        // Letter case does not decide the order here: lower-case "альфа" comes before upper-case
        // "Бета", and "Ёлка" sorts after "Еда", not apart from the other letters.
        QTest::newRow("case ignored, Russian letters")
            << QStringList{"ябълоко", "Бета", "альфа", "Ёлка", "Еда"} << QStringList{"альфа", "Бета", "Еда", "Ёлка", "ябълоко"};
        // These names differ only in case, so code points break the tie: upper-case Cyrillic
        // letters have lower code points than lower-case ones, giving "ПС 1", "Пс 1", "пс 1".
        QTest::newRow("equal but for case: by code points") << QStringList{"пс 1", "ПС 1", "Пс 1"}
                                                                   << QStringList{"ПС 1", "Пс 1", "пс 1"};
        QTest::newRow("substations of a division")
            << QStringList{"Подстанция 110", "Подстанция 11", "Подстанция 9", "Подстанция 100"}
            << QStringList{"Подстанция 9", "Подстанция 11", "Подстанция 100", "Подстанция 110"};
        // The empty string sorts first, and "а 1" comes before "а-1".
        QTest::newRow("empty and punctuation") << QStringList{"б", "", "а-1", "а 1"} << QStringList{"", "а 1", "а-1", "б"};
        // Longer levels sort by collation keys; a level in order stays.
        QStringList inOrder;
        for (int i = 1; i <= 40; ++i)
            inOrder << QStringLiteral("Фидер %1").arg(i);
        QStringList byCode = inOrder;
        // A plain std::sort compares UTF-16 code units, so "Фидер 10" lands before "Фидер 2". The
        // row expects the numeric order back.
        std::sort(byCode.begin(), byCode.end());
        QTest::newRow("a long level, as a statement orders it") << byCode << inOrder;
        QTest::newRow("a long level in order") << inOrder << inOrder;
        QStringList reversed(inOrder.crbegin(), inOrder.crend());
        QTest::newRow("a long level reversed") << reversed << inOrder;
    }
    void order()
    {
        QFETCH(QStringList, names);
        QFETCH(QStringList, expected);
        // The sort works on a copy, so names stays in its input order for building the tree items
        // below.
        QStringList texts = names;
        ui::sortNaturally(texts);
        QCOMPARE(texts, expected);

        // owned deletes the parentless items at scope end; items holds only the raw pointers that
        // the tree overload reorders.
        std::vector<std::unique_ptr<QTreeWidgetItem>> owned;
        QList<QTreeWidgetItem *> items;
        for (const QString &n : std::as_const(names)) {
            owned.push_back(std::make_unique<QTreeWidgetItem>(QStringList{n}));
            items << owned.back().get();
        }
        ui::sortNaturally(items);
        QStringList itemTexts;
        for (const QTreeWidgetItem *i : std::as_const(items))
            itemTexts << i->text(0);
        QCOMPARE(itemTexts, expected);
    }
};

QTEST_MAIN(TestNaturalSort)
#include "tst_naturalsort.moc"
