// Parsing of untrusted request parts: boundaries, query strings, Base64, extensions, JSON text.
#include "sync/sync_protocol.h"
#include "sync/table_json.h"

#include <QtTest>

class TstSyncProtocol : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // "-" stands for no boundary found. The rows cover a quoted value that may contain blanks and
    // semicolons, unquoted values that end at ';' or a blank, a key in upper case, and an empty
    // value, which also counts as no boundary.
    void multipart_boundary_forms_data() {
        QTest::addColumn<QString>("content_type");
        QTest::addColumn<QString>("boundary");  // "-" for none
        QTest::newRow("plain") << "multipart/form-data; boundary=abc"
                               << "abc";
        QTest::newRow("quoted with blank") << "multipart/form-data; boundary=\"a b;c\""
                                           << "a b;c";
        QTest::newRow("unquoted ends at ;") << "multipart/form-data; boundary=abc;charset=utf-8"
                                            << "abc";
        QTest::newRow("unquoted ends at a blank") << "multipart/form-data; boundary=abc x"
                                                  << "abc";
        QTest::newRow("upper-case key") << "multipart/form-data; BOUNDARY=Zz"
                                        << "Zz";
        QTest::newRow("none") << "multipart/form-data"
                              << "-";
        QTest::newRow("empty") << "multipart/form-data; boundary="
                               << "-";
    }

    void multipart_boundary_forms() {
        QFETCH(QString, content_type);
        QFETCH(QString, boundary);
        const auto found = multipart_boundary(content_type.toStdString());
        // A nullopt result is mapped to "-" so it can be compared with the data column.
        QCOMPARE(found ? QString::fromStdString(*found) : QStringLiteral("-"), boundary);
    }

    // The preamble before the first delimiter and the epilogue after the closing one must be
    // dropped; the CRLF in front of each delimiter belongs to the delimiter, while CRLFs inside
    // the data are kept.
    void multipart_parts_keep_their_order_and_bytes() {
        const std::string body =
            "preamble\r\n--B\r\nContent-Disposition: form-data; "
            "name=\"b\"\r\n\r\nline1\r\nline2\r\n"
            "--B\r\ncontent-disposition: form-data; name=\"a\"; filename=\"x.jpg\"\r\n"
            "Content-Transfer-Encoding: base64\r\n\r\nAAEC/w==\r\n--B--\r\nepilogue";
        // The second part's header name is in lower case and is still recognised, and its base64
        // transfer encoding is decoded into four bytes including a NUL, which is why the expected
        // std::string is built with an explicit length.
        const auto parts = parse_multipart(body, "B");
        QCOMPARE(int(parts.size()), 2);
        QCOMPARE(QString::fromStdString(parts[0].name), QStringLiteral("b"));
        QCOMPARE(parts[0].data, std::string("line1\r\nline2"));
        QVERIFY(!parts[0].filename);
        QCOMPARE(*parts[1].filename, std::string("x.jpg"));
        QCOMPARE(parts[1].data, std::string("\x00\x01\x02\xff", 4));
        // A body with no delimiter yields no parts rather than one part holding everything.
        QVERIFY(parse_multipart("no delimiter at all", "B").empty());
    }

    void query_strings_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");  // "<none>" when absent
        QTest::newRow("plain") << "table=resident&key=k"
                               << "table"
                               << "resident";
        // Values are percent-decoded as UTF-8, and '+' becomes a blank.
        QTest::newRow("percent and plus") << "user=%E7%8E%8B+%E4%BA%94"
                                          << "user"
                                          << "王 五";
        // The first occurrence wins; keys match as whole names, so "tablex" never answers for
        // "table", and an escape that cannot be decoded stays as written.
        QTest::newRow("first of two") << "key=a&key=b"
                                      << "key"
                                      << "a";
        QTest::newRow("blank value kept") << "key=&x=1"
                                          << "key"
                                          << "";
        QTest::newRow("no equals sign") << "key"
                                        << "key"
                                        << "";
        QTest::newRow("broken escape stays") << "t=%zz%4"
                                             << "t"
                                             << "%zz%4";
        QTest::newRow("absent") << "tablex=1"
                                << "table"
                                << "<none>";
    }

    void query_strings() {
        QFETCH(QString, query);
        QFETCH(QString, key);
        QFETCH(QString, value);
        const auto found = query_value(query.toStdString(), key.toStdString());
        QCOMPARE(found ? QString::fromStdString(*found) : QStringLiteral("<none>"), value);
    }

    // The extension comes from the last dot, keeping its case, and backslashes count as folder
    // separators; a name with no usable extension gets ".jpg".
    void upload_extensions_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("ext");
        QTest::newRow("simple") << "a.png"
                                << ".png";
        QTest::newRow("last dot") << "a.tar.gz"
                                  << ".gz";
        QTest::newRow("none") << "camera"
                              << ".jpg";
        QTest::newRow("dot in a folder only") << "dir.d/file"
                                              << ".jpg";
        QTest::newRow("windows folders") << "C:\\x.y\\photo.JPG"
                                         << ".JPG";
        // Nothing after a separator becomes the extension, and a blank makes an extension
        // unusable, so both rows end with ".jpg".
        QTest::newRow("separator smuggled after the dot") << "a.jpg/../../x"
                                                          << ".jpg";
        QTest::newRow("odd characters") << "a.p hp"
                                        << ".jpg";
        QTest::newRow("trailing dot") << "a."
                                      << ".jpg";
    }

    void upload_extensions() {
        QFETCH(QString, name);
        QFETCH(QString, ext);
        QCOMPARE(upload_extension(name), ext);
    }

    // Decoding skips blanks and newlines, accepts '_' and '-', and needs no padding: the three
    // characters "_-8" give two bytes. A character outside the alphabet, or data after the
    // padding, makes the result empty.
    void base64_and_json_text() {
        QCOMPARE(*decode_base64("SGVs bG8=\n"), std::string("Hello"));
        QCOMPARE(*decode_base64("_-8"), std::string("\xff\xef", 2));
        QVERIFY(!decode_base64("ab*c"));
        QVERIFY(!decode_base64("QQ==QQ"));
        std::string out;
        const std::string text = "张\"\\\n\x01\xff";
        append_json_string(out, text.data(), text.size());
        QCOMPARE(out, std::string("\"张\\\"\\\\\\n\\u0001\xEF\xBF\xBD\""));
    }

    // Table names match exactly: the empty name, SQLite's own schema table and a name with a
    // trailing blank are all refused.
    void whitelist_and_token() {
        QVERIFY(is_valid_sync_table("resident"));
        QVERIFY(is_valid_sync_table("custom_form_data"));
        QVERIFY(is_valid_sync_table("sys_user"));
        QVERIFY(!is_valid_sync_table(""));
        QVERIFY(!is_valid_sync_table("sqlite_master"));
        QVERIFY(!is_valid_sync_table("resident "));
        // HMAC-SHA256 of the shared message under the secret, as every peer computes it: a
        // changed message would lock out every phone and PC already paired.
        QCOMPARE(sync_token_for("abcd"),
                 QString("f112bf33c47f9fdc5d24556abdc9d78f162ca5b43a77814c60de01b862380310"));
        // Changing one character of the secret changes the token.
        QVERIFY(sync_token_for("abcd") != sync_token_for("abce"));
        // A generated secret has ten characters and no blanks at either end.
        const QString secret = generate_sync_secret();
        QCOMPARE(secret.size(), 10);
        QCOMPARE(secret.trimmed(), secret);
    }
};

QTEST_GUILESS_MAIN(TstSyncProtocol)
#include "tst_sync_protocol.moc"
