/*
 * Exercises ini::IniFile and the Windows-1251 codec by writing raw bytes into a temporary folder,
 * loading them, and checking what is read back and what is saved. Data-driven slots pair a _data
 * table with a body that fetches one row at a time. Each body builds a fresh IniFile, so rows
 * never share parsed state. The reading tests cover trimming, case-insensitive lookup, first-match
 * rules and encoding detection. The writing tests compare the saved file byte for byte to check
 * layout, CRLF line ends and the encoding chosen on save.
 */
#include "platform/ini/cp1251.h"
#include "platform/ini/inifile.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

namespace {

// Returns an empty array when the file cannot be opened, so a byte comparison fails instead of the
// test stopping here.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// Replaces the whole file. A failed QVERIFY returns from this helper only, and the failure is
// still recorded for the calling test.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

// One temporary directory is shared by every slot. Slots reuse file names such as parse.ini, and
// each data row overwrites that file before loading it.
class TestIniFile : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString file(const char *name) const { return m_dir.filePath(QString::fromLatin1(name)); }

private Q_SLOTS:
    void parse_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");   // "<absent>" when the default comes back

        // Holds a comment line, a key and value padded with blanks, a value with extra '=' signs
        // and a blank line between sections. Each row below probes one parsing rule against this
        // same text.
        const QByteArray base = "; comment=not a key\r\n[Alias]\r\nSERVER_NAME=ORCL\r\n"
                                "  USER_NAME  =  scott  \r\nPASSWORD_=ab=cd==\r\n"
                                "\r\n[Mode]\r\nN_Server=2\r\n";
        QTest::newRow("plain") << base << "Alias" << "SERVER_NAME" << "ORCL";
        QTest::newRow("blanks trimmed") << base << "Alias" << "USER_NAME" << "scott";
        QTest::newRow("= kept in value") << base << "Alias" << "PASSWORD_" << "ab=cd==";
        // Section and key lookups ignore case, so lower-case names still find [Alias] and
        // SERVER_NAME.
        QTest::newRow("section case") << base << "alias" << "server_name" << "ORCL";
        QTest::newRow("other section") << base << "MODE" << "N_SERVER" << "2";
        // A line starting with ';' gives no key, even though it contains '='.
        QTest::newRow("comment is no key") << base << "" << "; comment" << "<absent>";
        QTest::newRow("missing key") << base << "Mode" << "C_Server" << "<absent>";
        QTest::newRow("key of other section") << base << "Mode" << "SERVER_NAME" << "<absent>";
        QTest::newRow("LF only") << QByteArray("[A]\nk=v\n[B]\nk=w") << "B" << "k" << "w";
        QTest::newRow("no final line end") << QByteArray("[A]\r\nk=last") << "A" << "k" << "last";
        // Text after the closing bracket is ignored and the name inside the brackets is trimmed,
        // so "[ Login ] trailing" is found as section "login".
        QTest::newRow("blank section name") << QByteArray("[ Login ] trailing\r\nNAME=x\r\n") << "login" << "name" << "x";
        // Surrounding double quotes are stripped after trimming and the blanks inside them are
        // kept. A quote with no closing partner stays part of the value.
        QTest::newRow("quotes removed") << QByteArray("[A]\r\nk=\" padded \"\r\n") << "A" << "k" << " padded ";
        QTest::newRow("lone quote kept") << QByteArray("[A]\r\nk=\"abc\r\n") << "A" << "k" << "\"abc";
        QTest::newRow("empty value") << QByteArray("[A]\r\nk=\r\n") << "A" << "k" << "";
        // When names differ only in case, the first occurrence wins, both for keys and for whole
        // sections.
        QTest::newRow("first key wins") << QByteArray("[A]\r\nk=1\r\nK=2\r\n") << "A" << "k" << "1";
        QTest::newRow("first section wins") << QByteArray("[A]\r\nk=1\r\n[a]\r\nk=2\r\n") << "A" << "k" << "1";
        QTest::newRow("line without =") << QByteArray("[A]\r\njunk\r\nk=1\r\n") << "A" << "junk" << "<absent>";
        // Encoding rows cover UTF-8 with a BOM, UTF-8 without one, and single-byte Windows-1251.
        // Each must decode to the text given in the expected column.
        QTest::newRow("utf8 bom") << QByteArray("\xEF\xBB\xBF[Login]\r\nNAME=\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD\r\n")
                                  << "Login" << "NAME" << QString::fromUtf8("Иван");
        QTest::newRow("utf8 no bom") << QByteArray("[Login]\nNAME=\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD\n")
                                     << "Login" << "NAME" << QString::fromUtf8("Иван");
        QTest::newRow("windows-1251") << QByteArray("[Login]\r\nNAME=\xC8\xE2\xE0\xED \xB8\xA8\xB9\r\n")
                                      << "Login" << "NAME" << QString::fromUtf8("Иван ёЁ№");
        QTest::newRow("1251 section name") << QByteArray("[\xD1\xE5\xEA\xF6\xE8\xFF]\r\nk=1\r\n")
                                           << QString::fromUtf8("секция") << "k" << "1";
    }
    // Each row writes its bytes and parses them. readString and valueExists must agree: the
    // default comes back exactly when the key is reported missing.
    void parse()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        const QString path = file("parse.ini");
        writeAll(path, content);
        ini::IniFile f(path);
        QCOMPARE(f.readString(section, key, QStringLiteral("<absent>")), expected);
        QCOMPARE(f.valueExists(section, key), expected != QLatin1String("<absent>"));
    }

    // readInteger accepts decimal and hex written with '$' or '0x'. Words, trailing junk, empty
    // text and values beyond int range all fall back to the default of -1.
    void numbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected");
        QTest::newRow("decimal") << "42" << 42;
        QTest::newRow("negative") << "-7" << -7;
        QTest::newRow("hex $") << "$1F" << 31;
        QTest::newRow("hex 0x") << "0x10" << 16;
        QTest::newRow("word") << "True" << -1;
        QTest::newRow("trailing junk") << "12px" << -1;
        QTest::newRow("empty") << "" << -1;
        QTest::newRow("too large") << "99999999999" << -1;
    }
    // The text is stored with writeString and read back from the same object with no save in
    // between. readBool with a default of true mirrors readInteger: a non-number gives the
    // default, and any nonzero number is true. For example, "$1F" gives 31 and therefore true.
    void numbers()
    {
        QFETCH(QString, text);
        QFETCH(int, expected);
        ini::IniFile f(file("numbers.ini"));
        f.writeString("S", "k", text);
        QCOMPARE(f.readInteger("S", "k", -1), expected);
        QCOMPARE(f.readBool("S", "k", true), expected == -1 ? true : expected != 0);
    }

    // The path lies under a folder that does not exist. load reports failure and leaves no
    // sections, reads return their defaults, and save fails as well.
    void missingFileIsEmpty()
    {
        ini::IniFile f(file("nowhere/none.ini"));
        QVERIFY(!f.load());
        QVERIFY(f.sections().isEmpty());
        QCOMPARE(f.readInteger("Mode", "N_Server", 1), 1);
        QVERIFY(!f.save());   // the folder does not exist
    }

    // Changes keep every other line, comment and the order of the file, and
    // write CRLF in the encoding the file came in.
    void writeKeepsLayout()
    {
        // The source uses LF only and contains a comment and a blank line. After saving, every
        // line must end in CRLF with nothing else moved.
        const QString path = file("layout.ini");
        writeAll(path, "; vexu settings\n[Alias]\nSERVER_NAME=ORCL\nUSER_NAME=U\n\n[Mode]\nN_Server=1\n");
        ini::IniFile f(path);
        f.writeInteger("mode", "n_server", 2);      // existing key keeps its spelling
        // A new key in an existing section goes after that section's last key, ahead of the blank
        // line that separates it from [Mode].
        f.writeString("Alias", "PASSWORD_", "0041AB");
        // A section that does not exist yet is appended at the end after a blank line, spelled as
        // written here.
        f.writeString("Login", "NAME", "admin");
        QVERIFY(f.save());
        QCOMPARE(readAll(path), QByteArray("; vexu settings\r\n[Alias]\r\nSERVER_NAME=ORCL\r\nUSER_NAME=U\r\n"
                                           "PASSWORD_=0041AB\r\n\r\n[Mode]\r\nN_Server=2\r\n\r\n"
                                           "[Login]\r\nNAME=admin\r\n"));
        // sections() and keys() return names in file order with their stored spelling, while the
        // section lookup itself ignores case.
        QCOMPARE(f.sections(), QStringList({"Alias", "Mode", "Login"}));
        QCOMPARE(f.keys("ALIAS"), QStringList({"SERVER_NAME", "USER_NAME", "PASSWORD_"}));

        // Deleting a key removes only its own line. Erasing a section removes its header, its keys
        // and the blank line that followed them, as the expected bytes show.
        f.deleteKey("alias", "user_name");
        f.eraseSection("MODE");
        QVERIFY(f.save());
        QCOMPARE(readAll(path), QByteArray("; vexu settings\r\n[Alias]\r\nSERVER_NAME=ORCL\r\n"
                                           "PASSWORD_=0041AB\r\n\r\n[Login]\r\nNAME=admin\r\n"));
    }

    // A new file is saved in Windows-1251 when every character fits that code page. A line break
    // inside a value is saved as a blank, so the value stays on one line.
    void newFileIsAnsiWhenTextFits()
    {
        const QString path = file("new1251.tmp");
        QFile::remove(path);
        ini::IniFile f(path);
        f.writeString("Login", "NAME", QString::fromUtf8("Пётр"));
        f.writeString("Login", "NOTE", "multi\nline");
        QVERIFY(f.save());
        QCOMPARE(readAll(path), QByteArray("[Login]\r\nNAME=\xCF\xB8\xF2\xF0\r\nNOTE=multi line\r\n"));
        // A second object rereads the saved bytes, which proves the single-byte encoding is
        // detected on load.
        ini::IniFile g(path);
        QCOMPARE(g.readString("login", "name"), QString::fromUtf8("Пётр"));
    }

    // Text beyond Windows-1251 is not lost: the file turns to UTF-8 with a BOM
    // on a line of its own, so an ANSI reader still finds the first section.
    void textBeyond1251GoesUtf8()
    {
        // The file starts out in Windows-1251, and the new value holds characters outside that
        // code page.
        const QString path = file("wide.tmp");
        writeAll(path, "[Login]\r\nNAME=\xC8\xE2\xE0\xED\r\n");
        ini::IniFile f(path);
        QCOMPARE(f.readString("Login", "NAME"), QString::fromUtf8("Иван"));
        f.writeString("Login", "NAME", QString::fromUtf8("Іван 漢"));
        QVERIFY(f.save());
        const QByteArray bytes = readAll(path);
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF\r\n[Login]\r\n"));
        // Reloading must recognise the BOM and decode the file as UTF-8.
        ini::IniFile g(path);
        QCOMPARE(g.readString("Login", "NAME"), QString::fromUtf8("Іван 漢"));
        QVERIFY(g.save());
        QCOMPARE(readAll(path), bytes);   // stable: no second blank line
    }

    // Each row includes a '=' inside a value or a comment line. All must survive a load and save
    // unchanged.
    void encodingKeptOnRoundTrip_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("windows-1251") << QByteArray("[\xD1]\r\nk=\xC0\xE1=\xE2\r\n; \xEA\xEE\xEC\r\n");
        QTest::newRow("utf-8") << QByteArray("[\xD0\xA1]\r\nk=\xD0\x90\xD0\xB1=\xD0\xB2\r\n; x\r\n");
        QTest::newRow("utf-8 bom") << QByteArray("\xEF\xBB\xBF\r\n[\xD0\xA1]\r\nk=\xD0\x90\r\n");
    }
    // Saving without any change must reproduce the input exactly, so detection and re-encoding
    // match for every encoding.
    void encodingKeptOnRoundTrip()
    {
        QFETCH(QByteArray, content);
        const QString path = file("round.ini");
        writeAll(path, content);
        ini::IniFile f(path);
        QVERIFY(f.save());
        QCOMPARE(readAll(path), content);
    }

    // Decodes all 256 byte values and spot-checks several code points. Encoding the result back
    // must give the same 256 bytes, and a character outside the code page becomes '?' with ok set
    // to false.
    void cp1251Table()
    {
        // The bytes 0 to 255 are in order, so each index in the decoded string equals its byte
        // value.
        QByteArray all;
        for (int b = 0; b < 256; ++b)
            all.append(char(b));
        const QString text = ini::decodeCp1251(all);
        // Exactly one character per byte: no byte decodes to nothing or to more than one
        // character.
        QCOMPARE(text.size(), 256);
        QCOMPARE(text.at(0xC0), QChar(0x0410));
        QCOMPARE(text.at(0xFF), QChar(0x044F));
        QCOMPARE(text.at(0xA8), QChar(0x0401));
        QCOMPARE(text.at(0xB9), QChar(0x2116));
        QCOMPARE(text.at(0x88), QChar(0x20AC));
        bool ok = false;
        QCOMPARE(ini::encodeCp1251(text, &ok), all);
        QVERIFY(ok);
        QCOMPARE(ini::encodeCp1251(QString::fromUtf8("a漢"), &ok), QByteArray("a?"));
        QVERIFY(!ok);
    }
};

QTEST_MAIN(TestIniFile)
#include "tst_inifile.moc"
