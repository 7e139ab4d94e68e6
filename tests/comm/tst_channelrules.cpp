/*
 * Checks the rules for the link-state signals of the channel tree: the server digit taken from
 * ID_SRV_PPD, padding of the substation code, the eight-hex-digit TMA format, and the builders
 * that read, bind, check the use of and unbind a TMA. Builders are compared by exact text and by
 * named bind values, and a quoted value must appear only as a bind. The messages shown to the user
 * are compared too. ChannelSearch keeps a position between calls, so the search tests call it
 * again and again and check found() and position() after each call.
 */
#include "comm/channelrules.h"

#include <QtTest/QTest>

#include <QtCore/QSet>

using namespace comm;

class TestChannelRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A single hexadecimal digit passes through unchanged, case included; more than one character,
    // empty, a sign, a space or a non-hex letter all give "0".
    void serverDigits_data()
    {
        QTest::addColumn<QString>("idSrvPpd");
        QTest::addColumn<QString>("digit");
        QTest::newRow("3") << "3" << "3";
        QTest::newRow("0") << "0" << "0";
        QTest::newRow("9") << "9" << "9";
        QTest::newRow("A") << "A" << "A";
        QTest::newRow("f") << "f" << "f";
        QTest::newRow("12 is two digits") << "12" << "0";
        QTest::newRow("empty (no row)") << "" << "0";
        QTest::newRow("G") << "G" << "0";
        QTest::newRow("negative") << "-1" << "0";
        QTest::newRow("blank") << " " << "0";
    }
    void serverDigits() { QFETCH(QString, idSrvPpd); QTEST(serverDigit(idSrvPpd), "digit"); }

    // Codes are left-padded with zeros to three characters and are never cut, so "1234" stays four
    // long.
    void tmaParts_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("padded");
        QTest::newRow("one digit") << "5" << "005";
        QTest::newRow("two digits") << "12" << "012";
        QTest::newRow("three digits") << "123" << "123";
        QTest::newRow("empty") << "" << "000";
        QTest::newRow("longer kept") << "1234" << "1234";
    }
    void tmaParts()
    {
        QFETCH(QString, code);
        QTEST(padSubstationCode(code), "padded");
        // server 3 and substation 5 give a TMA starting with 93005
        QCOMPARE(kChannelTmaFirstSign + serverDigit(QStringLiteral("3")) + padSubstationCode(QStringLiteral("5")),
                 QStringLiteral("93005"));
    }

    // A channel TMA is exactly eight hexadecimal digits, in any case mix; seven, nine or a non-hex
    // letter fail.
    void channelTma_data()
    {
        QTest::addColumn<QString>("tma");
        QTest::addColumn<bool>("valid");
        QTest::newRow("upper") << "93005001" << true;
        QTest::newRow("hex letters") << "9A0050Ff" << true;
        QTest::newRow("seven") << "9300500" << false;
        QTest::newRow("nine") << "930050010" << false;
        QTest::newRow("letter G") << "9300500G" << false;
        QTest::newRow("empty") << "" << false;
    }
    void channelTma() { QFETCH(QString, tma); QTEST(isChannelTma(tma), "valid"); }

    void statements()
    {
        // The point level has id 0, and the checks below expect it to produce no read statement
        // and no unbind statements.
        QCOMPARE(channelParamId(ChannelQuestionPoint), 70);
        QCOMPARE(channelParamId(ChannelDevice), 72);
        QCOMPARE(channelParamId(ChannelPoint), 0);

        Statement s = readBoundTmaStatement(ChannelQuestionPoint, 4);
        QCOMPARE(s.text, QStringLiteral("SELECT TMA FROM C_QUESTION_POINT WHERE ID_QUESTION_POINT=:S_ID"));
        QCOMPARE(s.bind("S_ID"), QVariant(4));
        QCOMPARE(readBoundTmaStatement(ChannelDevice, 7, true).text,
                 QStringLiteral("SELECT TMA FROM C_POINTS_COUNTS WHERE ID_COUNT = :S_ID"));
        QVERIFY(readBoundTmaStatement(ChannelPoint, 7).text.isEmpty());

        s = serverNumberStatement(ChannelDevice, 11);
        QVERIFY(s.text.startsWith(QStringLiteral("SELECT ID_SRV_PPD FROM C_POINTS, C_QP_PORT, C_PORT\n"
                                                 "WHERE C_POINTS.ID_POINT = :SELECTED_POINT\n")));
        QCOMPARE(s.bind("SELECTED_POINT"), QVariant(11));

        s = bindTmaStatement(ChannelDevice, 11, QStringLiteral("93005001"));
        QCOMPARE(s.text, QStringLiteral("UPDATE C_POINTS_COUNTS SET TMA = :NEW_TMA WHERE ID_POINT = :SEL_ID"));
        QCOMPARE(s.bind("NEW_TMA"), QVariant(QStringLiteral("93005001")));
        QCOMPARE(s.bind("SEL_ID"), QVariant(11));

        // The TMA is bound, never spliced into the text.
        const QString hostile = QStringLiteral("1' OR '1'='1");
        // The four use checks each bind the same TMA; the first reads BALANS and the last MNEMO.
        // An empty TMA produces no checks at all.
        const QList<Statement> use = signalUseStatements(hostile);
        QCOMPARE(use.size(), 4);
        QCOMPARE(use[0].text, QStringLiteral("SELECT COUNT(*) COUNTNODE FROM BALANS WHERE BALANS.TMA=:TMA"));
        QCOMPARE(use[3].text, QStringLiteral("SELECT COUNT(*) COUNTNODE FROM MNEMO WHERE TMA1=:TMA"));
        QCOMPARE(use[2].bind("TMA"), QVariant(hostile));
        QVERIFY(signalUseStatements(QString()).isEmpty());

        // Unbinding clears the owner's TMA first and then deletes the signal, which matches the
        // two statements counted in unbindLinkState.
        const QList<Statement> unbind = unbindStatements(ChannelQuestionPoint, hostile);
        QCOMPARE(unbind.size(), 2);
        QCOMPARE(unbind[0].text, QStringLiteral("UPDATE C_QUESTION_POINT SET TMA='' WHERE TMA=:TMA"));
        QCOMPARE(unbind[1].text, QStringLiteral("DELETE FROM MAIN WHERE TMA=:TMA"));
        QCOMPARE(unbind[1].bind("TMA"), QVariant(hostile));
        QVERIFY(unbindStatements(ChannelPoint, hostile).isEmpty());
    }

    void messages()
    {
        QCOMPARE(signalInUseMessage(QStringLiteral("93005001")),
                 QStringLiteral("93005001- сигнал используется\r\nпри вычислениях и\\или находится на мнемосхемах"));
        QCOMPARE(unbindFailedMessage(QStringLiteral("93005001")), QStringLiteral("93005001 ошибка удаления!"));
        // Only level 2 yields a message here; level 4 yields an empty string.
        QCOMPARE(treeLevelError(2), QStringLiteral("2 уровень"));
        QCOMPARE(treeLevelError(4), QString());
    }

    // Only polling points and devices are candidates, so the groups at 0 and 8 and the points are
    // skipped. After the last candidate the search wraps to the top, so {1, 4, 7} yields 1, 4, 7
    // and then 1 again.
    void findNextUnbound_data()
    {
        // Tree: 0 root, 1 qp, 2 point, 3 device, 4 device, 5 qp, 6 point, 7 device, 8 group.
        QTest::addColumn<QList<int>>("unbound");     // indexes without TMA
        QTest::addColumn<QList<int>>("found");       // successive "Найти далее" results
        QTest::newRow("all bound") << QList<int>{} << QList<int>{-1, -1};
        QTest::newRow("points are not candidates") << QList<int>{2, 6} << QList<int>{-1};
        QTest::newRow("root is not searched") << QList<int>{0} << QList<int>{-1};
        QTest::newRow("walks in tree order") << QList<int>{1, 4, 7} << QList<int>{1, 4, 7, 1};
        // With only 7 unbound, the position moves to 8 after the first hit; the next call passes
        // the group, wraps and finds 7 again.
        QTest::newRow("last element then the top") << QList<int>{7} << QList<int>{7, 7};
        QTest::newRow("middle element then the top") << QList<int>{3} << QList<int>{3, 3};
        QTest::newRow("two then the first again") << QList<int>{1, 3} << QList<int>{1, 3, 1};
    }
    void findNextUnbound()
    {
        QFETCH(QList<int>, unbound);
        QFETCH(QList<int>, found);
        const QList<int> kinds{ChannelGroup, ChannelQuestionPoint, ChannelPoint, ChannelDevice, ChannelDevice,
                               ChannelQuestionPoint, ChannelPoint, ChannelDevice, ChannelGroup};
        const QSet<int> free(unbound.begin(), unbound.end());
        ChannelSearch search;
        QList<int> results;
        for (int n = 0; n < found.size(); ++n) {
            const int index = search.FindNextUnbound(kinds, [&](int i) { return free.contains(i); });
            results << index;
            QCOMPARE(search.found(), index >= 0);
            // After a hit the position is one past the index; after a miss it returns to 1, so the
            // next call starts just below the root.
            QCOMPARE(search.position(), index >= 0 ? index + 1 : 1);
        }
        QCOMPARE(results, found);
    }

    void findResetsPosition()
    {
        const QList<int> kinds{ChannelGroup, ChannelQuestionPoint, ChannelDevice, ChannelDevice};
        ChannelSearch search;
        // With every node unbound, index 0 is a group and is skipped, so the search finds 1 and
        // then 2.
        QCOMPARE(search.FindNextUnbound(kinds, [](int) { return true; }), 1);
        QCOMPARE(search.FindNextUnbound(kinds, [](int) { return true; }), 2);
        search.reset();   // "Поиск непривязанных данных" starts from the top
        QCOMPARE(search.FindNextUnbound(kinds, [](int) { return true; }), 1);
        // An empty tree has no candidates, so the search returns -1.
        QCOMPARE(search.FindNextUnbound({}, [](int) { return true; }), -1);
    }
};

QTEST_MAIN(TestChannelRules)
#include "tst_channelrules.moc"
