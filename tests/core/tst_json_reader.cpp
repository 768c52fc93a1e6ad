// The streaming JSON reader: it must accept and refuse what nlohmann's parser accepts and
// refuses, give the same values, wherever the read window happens to cut the text, and keep its
// limits on nesting and on the size of one value.
#include "core/json_reader.h"

#include <QTemporaryDir>
#include <QtTest>
#include <nlohmann/json.hpp>

namespace {
using Json = nlohmann::ordered_json;

QString write_file(const QTemporaryDir& dir, const QByteArray& bytes) {
    const QString path = dir.filePath(QStringLiteral("t.json"));
    QFile file(path);
    // Truncate lets limits_hold write t.json several times in one folder, each time replacing the
    // earlier content. qFatal ends the run if the file cannot be written.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    file.write(bytes);
    return path;
}

// The whole document as our reader gives it, or the error text.
std::optional<Json> read_whole(const QString& path, int chunk, int max_depth, QString* error) {
    try {
        // The arguments are path, nesting limit and window size in bytes.
        JsonReader reader(path, max_depth, chunk);
        Json value = reader.read_json();
        // finish runs after the root value. A failure it raises counts as a refusal, like a
        // failure while reading.
        reader.finish();
        return value;
    } catch (const JsonReadError& e) {
        *error = e.text();
        return std::nullopt;
    }
}
}  // namespace

class TestJsonReader : public QObject {
    Q_OBJECT

private slots:
    void reads_as_nlohmann_reads_data();
    void reads_as_nlohmann_reads();
    void scalars_keep_their_kind_data();
    void scalars_keep_their_kind();
    void limits_hold();
};

void TestJsonReader::reads_as_nlohmann_reads_data() {
    QTest::addColumn<QByteArray>("text");
    // The texts nlohmann accepts are compared by value. The rest only have to be refused by both
    // parsers.
    const QList<QPair<const char*, QByteArray>> cases = {
        {"object", R"({"a": 1, "b": [true, false, null], "c": {"d": "e"}})"},
        {"whitespace around", " \r\n\t{ \"a\" :\n[ 1 ,2 ] } \n"},
        {"empty containers", R"({"a": {}, "b": [], "c": [[], {}]})"},
        {"repeated key, last value", R"({"a": 1, "b": 2, "a": 3})"},
        {"escapes", R"(["\"\\\/\b\f\n\r\t", "\u00e9\u4e2d\u0000x"])"},
        {"surrogate pair", R"(["\ud83d\ude00"])"},
        {"utf-8 of every length", "[\"a\xc3\xa9\xe4\xb8\xad\xf0\x9f\x98\x80\"]"},
        {"byte order mark", "\xef\xbb\xbf{\"a\": 1}"},
        {"numbers",
         "[0, -0, 12, -34, 1.5, -0.25, 1e3, 2E-2, 3.5e+2, 1e-400, "
         "9223372036854775807, -9223372036854775808]"},
        {"lone high surrogate", R"(["\ud83d"])"},
        {"lone low surrogate", R"(["\ude00"])"},
        {"bad escape", R"(["\x"])"},
        {"short unicode escape", R"(["\u12"])"},
        {"control character in text", "[\"a\tb\"]"},
        {"overlong utf-8", "[\"\xc0\x80\"]"},
        {"overlong three bytes", "[\"\xe0\x80\x80\"]"},
        {"encoded surrogate", "[\"\xed\xa0\x80\"]"},
        {"past U+10FFFF", "[\"\xf4\x90\x80\x80\"]"},
        {"cut sequence", "[\"\xe4\xb8\"]"},
        {"stray continuation byte", "[\"\x80\"]"},
        {"leading zero", "[01]"},
        {"bare minus", "[-]"},
        {"dot without digits", "[1.]"},
        {"leading dot", "[.5]"},
        {"exponent without digits", "[1e]"},
        {"number overflow", "[1e400]"},
        {"trailing comma in list", "[1, 2,]"},
        {"trailing comma in object", R"({"a": 1,})"},
        {"missing colon", R"({"a" 1})"},
        {"key not text", "{1: 2}"},
        {"single quotes", "{'a': 1}"},
        {"bad literal", "[tru]"},
        {"unterminated text", R"(["abc)"},
        {"unterminated list", "[1, 2"},
        {"content after the root", "{} {}"},
        {"empty", ""},
        {"only whitespace", "  \n"},
    };
    for (const auto& c : cases) QTest::newRow(c.first) << c.second;
}

void TestJsonReader::reads_as_nlohmann_reads() {
    QFETCH(QByteArray, text);
    QTemporaryDir dir;
    const QString path = write_file(dir, text);
    std::optional<Json> expected;
    try {
        // If nlohmann's parse throws, expected stays empty and the reader must refuse the text
        // too.
        expected = Json::parse(text.cbegin(), text.cend());
    } catch (const Json::exception&) {
    }
    // Windows of one, two, three and seven bytes cut every token somewhere.
    for (const int chunk : {1, 2, 3, 7, JsonReader::DEFAULT_CHUNK}) {
        QString error;
        // A nesting limit of 1000 is far above any case here, so depth never decides the outcome.
        const std::optional<Json> read = read_whole(path, chunk, 1000, &error);
        QVERIFY2(read.has_value() == expected.has_value(),
                 qPrintable(QStringLiteral("window %1: %2").arg(chunk).arg(error)));
        // Both values are dumped from ordered_json, so key order and the value kept for a repeated
        // key must match as well.
        if (read)
            QCOMPARE(QByteArray::fromStdString(read->dump()),
                     QByteArray::fromStdString(expected->dump()));
    }
}

void TestJsonReader::scalars_keep_their_kind_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("shown");  // the text, the number or the boolean as text
    using Kind = JsonScalar::Kind;
    QTest::newRow("text") << QByteArray(R"("张三 \"x\"")") << int(Kind::String) << "张三 \"x\"";
    QTest::newRow("integer") << QByteArray("-42") << int(Kind::Integer) << "-42";
    // 18446744073709551616 is one more than the largest unsigned 64-bit value. It does not fit an
    // integer, so it is read as a float.
    QTest::newRow("past 64 bits") << QByteArray("18446744073709551616") << int(Kind::Float)
                                  << "1.8446744073709552e+19";
    QTest::newRow("float") << QByteArray("2.5e1") << int(Kind::Float) << "25";
    QTest::newRow("boolean") << QByteArray("true") << int(Kind::Boolean) << "true";
    // Null, text and composite values all fall to the default branch below, where null compares as
    // empty text.
    QTest::newRow("null") << QByteArray("null") << int(Kind::Null) << "";
    // A composite value comes back as compact JSON text, with keys in their original order and
    // escapes kept.
    QTest::newRow("list as its JSON text")
        << QByteArray(R"([1, {"名": "值", "b": 1.5}, "a\nb"])") << int(Kind::Composite)
        << R"([1,{"名":"值","b":1.5},"a\nb"])";
}

void TestJsonReader::scalars_keep_their_kind() {
    QFETCH(QByteArray, text);
    QFETCH(int, kind);
    QFETCH(QString, shown);
    QTemporaryDir dir;
    // The value is the first item of a list followed by 7, read through a 2-byte window so that
    // tokens are cut.
    JsonReader reader(write_file(dir, "[" + text + ", 7]"), 64, 2);
    reader.begin_array();
    QVERIFY(reader.next_item());
    JsonScalar value;
    reader.read_scalar(&value);
    QCOMPARE(int(value.kind), kind);
    switch (value.kind) {
        case JsonScalar::Kind::Integer:
            QCOMPARE(QString::number(value.integer), shown);
            break;
        case JsonScalar::Kind::Float:
            QCOMPARE(value.number, shown.toDouble());
            break;
        case JsonScalar::Kind::Boolean:
            QCOMPARE(value.boolean, shown == QStringLiteral("true"));
            break;
        default:
            QCOMPARE(QString::fromStdString(value.text), shown);
    }
    // The reader goes on after the value.
    QVERIFY(reader.next_item());
    reader.read_scalar(&value);
    QCOMPARE(value.integer, std::int64_t(7));
    QVERIFY(!reader.next_item());
    reader.finish();
}

// The same t.json is rewritten for each case. read_whole reports the refusal text in error.
void TestJsonReader::limits_hold() {
    QTemporaryDir dir;
    QString error;
    // Nesting: up to the limit is read, one more level is refused.
    QVERIFY(
        read_whole(write_file(dir, QByteArray(64, '[') + QByteArray(64, ']')), 1024, 64, &error));
    QVERIFY(
        !read_whole(write_file(dir, QByteArray(65, '[') + QByteArray(65, ']')), 1024, 64, &error));
    QCOMPARE(error, QStringLiteral("嵌套层数超过 64 层"));

    // A list larger than a value may be is refused when read as one value, but can be skipped.
    QByteArray big = "[[";
    // Each item appended is 16 bytes: two quotes, twelve characters, a comma and a space. So
    // (MAX_COMPOSITE_BYTES / 16 + 1) items make the inner list larger than MAX_COMPOSITE_BYTES.
    for (int i = 0; i < (JsonReader::MAX_COMPOSITE_BYTES >> 4) + 1; ++i)
        big += "\"0123456789ab\", ";
    big += "1], 5]";
    const QString path = write_file(dir, big);
    {
        JsonReader reader(path, 64);
        reader.begin_array();
        QVERIFY(reader.next_item());
        JsonScalar value;
        // Reading the oversized inner list as one value throws JsonReadError.
        QVERIFY_THROWS_EXCEPTION(JsonReadError, reader.read_scalar(&value));
    }
    JsonReader reader(path, 64);
    reader.begin_array();
    QVERIFY(reader.next_item());
    // skip_value passes over the same list with no size limit, and reading continues to the 5
    // after it.
    reader.skip_value();
    QVERIFY(reader.next_item());
    JsonScalar value;
    reader.read_scalar(&value);
    QCOMPARE(value.integer, std::int64_t(5));

    // A file that cannot be opened.
    QVERIFY_THROWS_EXCEPTION(JsonReadError, JsonReader(dir.filePath("missing.json"), 64));
}

QTEST_GUILESS_MAIN(TestJsonReader)
#include "tst_json_reader.moc"
