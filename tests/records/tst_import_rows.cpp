// File rows made ready for the import without a database: blanks trimmed as QString::trimmed
// would (full-width and no-break spaces too), rows skipped or refused, group names turned into
// ids, and the prepared rows kept in memory or in a temporary file until the walk from the end.
#include "records/import_row_converter.h"

#include <QtTest>

namespace {
// Three real columns (name, idcard, group_id) and one custom column. GROUPS maps village group
// names to their ids.
const QList<ModuleColumn> COLUMNS{
    {"姓名", "name"}, {"身份证号", "idcard"}, {"备注", "custom_note"}, {"组别", "group_id"}};
const QHash<QString, QString> GROUPS{{"一组", "1"}, {"二组", "2"}};

// The header follows COLUMNS, so the cells sit at positions 0 to 3. After fitting, plan.real is
// name, idcard, group_id and plan.custom is custom_note.
ImportPlan resident_plan() {
    RegisterPageInfo page;
    page.table_name = QStringLiteral("resident");
    page.columns = COLUMNS;
    page.default_columns = COLUMNS;
    ImportPlan plan = match_import_header(page, {"姓名", "身份证号", "备注", "组别"});
    fit_import_plan(plan, {{"name", "TEXT"}, {"idcard", "TEXT"}, {"group_id", "TEXT"}});
    return plan;
}

TextRow text_row(const QStringList& cells) {
    TextRow row;
    row.assign(cells);
    return row;
}

// A prepared row as text: "values:a|b|c" (custom values after the compared ones),
// "failed:error", "example"; "blank" when nothing was stored.
QString described(const PreparedBlock& block, const PreparedBlock::Row& row, int values) {
    // Values are read by index: the compared (real) values first, then the custom ones. A failed
    // row keeps its error text at index 0.
    const auto text = [&](int i) {
        const std::string_view value = block.value(row, i);
        return QString::fromUtf8(value.data(), qsizetype(value.size()));
    };
    if (row.kind == PreparedBlock::EXAMPLE) return QStringLiteral("example");
    if (row.kind == PreparedBlock::FAILED) return QStringLiteral("failed:") + text(0);
    QStringList out;
    for (int i = 0; i < values; ++i) out << text(i);
    return QStringLiteral("values:") + out.join(QLatin1Char('|'));
}
}  // namespace

class TestImportRows : public QObject {
    Q_OBJECT
private slots:
    void converted_data();
    void converted();
    void unknown_groups_by_first_appearance();
    void rows_walked_from_the_end_data();
    void rows_walked_from_the_end();
};

void TestImportRows::converted_data() {
    QTest::addColumn<QStringList>("cells");
    QTest::addColumn<QString>("expected");
    // Trace: name and idcard are copied, 一组 becomes id 1, and the empty custom cell comes last,
    // giving 张三|110101199001011234|1|.
    QTest::newRow("plain") << QStringList{"张三", "110101199001011234", "", "一组"}
                           << "values:张三|110101199001011234|1|";
    // Ideographic spaces (U+3000), no-break spaces and tabs are trimmed at both ends. The inner
    // space in 张 三 stays.
    QTest::newRow("blanks of every width trimmed")
        << QStringList{"\u3000张 三\u00A0", " \t110101199001011234\u3000", "\u3000备注 ",
                       " 二组\u3000"}
        << "values:张 三|110101199001011234|2|备注";
    // Missing cells read as empty. An empty group stores "0".
    QTest::newRow("a short row reads as empty cells") << QStringList{"李四"} << "values:李四||0|";
    // A group name missing from GROUPS also stores "0", but it is reported through unknown_groups.
    QTest::newRow("unknown and no group both store no group")
        << QStringList{"王五", "", "", "三组"} << "values:王五||0|";
    QTest::newRow("only blanks is a blank row") << QStringList{"\u3000", " ", "\t", ""} << "blank";
    QTest::newRow("an empty row is blank") << QStringList{} << "blank";
    // The template's example row is recognised and stored as an example rather than as values.
    QTest::newRow("the template's example row")
        << QStringList{"示例：张三（请删除此行）", "1"} << "example";
    // A workbook number in scientific notation has lost its last digits. The row is refused with a
    // message that names the cell and asks for a text column.
    QTest::newRow("an ID number that a workbook turned into a number")
        << QStringList{"赵六", "1.1010119900101123e+17"}
        << "failed:身份证号“1.1010119900101123e+17”是数字格式，末尾数字已丢失，"
           "请将该列设为文本格式后重新填写";
    // "e+1" does not parse as a number, so it is kept as an ordinary ID text.
    QTest::newRow("an e in an ID number that is no number")
        << QStringList{"孙七", "e+1"} << "values:孙七|e+1|0|";
}

void TestImportRows::converted() {
    QFETCH(QStringList, cells);
    QFETCH(QString, expected);
    const ImportPlan plan = resident_plan();
    QCOMPARE(plan.real.size(), 3);
    QCOMPARE(plan.custom.size(), 1);
    ImportRowConverter converter(plan, GROUPS);
    PreparedBlock block;
    // A row already in the block: the new row's values must not run into it.
    QVERIFY(converter.convert(2, text_row({"前", "1", "x", "一组"}), block));
    const bool stored = converter.convert(3, text_row(cells), block);
    // convert returns false only for a blank row. Example and failed rows are still stored in the
    // block.
    QCOMPARE(stored, expected != QStringLiteral("blank"));
    QCOMPARE(described(block, block.rows.front(), 4), QStringLiteral("values:前|1|1|x"));
    if (!stored) return;
    QCOMPARE(block.rows.size(), size_t(2));
    QCOMPARE(block.rows.back().number, 3);
    QCOMPARE(described(block, block.rows.back(), 4), expected);
}

void TestImportRows::unknown_groups_by_first_appearance() {
    const ImportPlan plan = resident_plan();
    ImportRowConverter converter(plan, GROUPS);
    PreparedBlock block;
    const QList<QStringList> rows{{"a", "", "", "三组"},   {"b", "", "", "一组"},
                                  {"c", "", "", " 四组"},  {"示例请删除", "", "", "五组"},
                                  {"d", "", "", "三组 "},  {"e", "", "", "0"},
                                  {"f", "", "", "未设置"}, {"g", "1e+5", "", "四组"}};
    // Rows are numbered from 2, as the other tests do. Names are trimmed before lookup, so " 四组"
    // and "四组" count as one unknown group. The example row (五组) is not reported, and "0" and "未设置"
    // count as no group.
    for (int i = 0; i < rows.size(); ++i) converter.convert(i + 2, text_row(rows.at(i)), block);
    const QList<UnknownGroup>& unknown = converter.unknown_groups();
    QCOMPARE(unknown.size(), 2);
    QCOMPARE(unknown.at(0).name, QStringLiteral("三组"));
    QCOMPARE(unknown.at(0).rows, (QList<int>{2, 6}));
    // A refused row still names its group.
    QCOMPARE(unknown.at(1).name, QStringLiteral("四组"));
    // Row 9's ID 1e+5 is refused, yet its group 四组 still lists row 9.
    QCOMPARE(unknown.at(1).rows, (QList<int>{4, 9}));

    // Without village groups the names are kept and none is reported.
    ImportRowConverter keeping(plan, {});
    PreparedBlock kept;
    // With an empty group map the trimmed name itself is stored, and nothing counts as unknown.
    QVERIFY(keeping.convert(2, text_row({"a", "", "", " 三组 "}), kept));
    QCOMPARE(described(kept, kept.rows.front(), 3), QStringLiteral("values:a||三组"));
    QVERIFY(keeping.unknown_groups().isEmpty());
}

// Blocks come back from the last one, each whole, whether they stayed in memory or went to the
// temporary file.
void TestImportRows::rows_walked_from_the_end_data() {
    // memory_bound is in bytes. Blocks filled after it is reached go to the temporary file, so 0
    // sends everything there.
    QTest::addColumn<size_t>("memory_bound");
    QTest::addColumn<int>("rows");
    QTest::newRow("all in memory") << size_t(64 * 1024 * 1024) << 2000;
    QTest::newRow("all in the file") << size_t(0) << 2000;
    QTest::newRow("first in memory, the rest in the file") << size_t(300 * 1024) << 2000;
    QTest::newRow("less than a block") << size_t(0) << 7;
    QTest::newRow("none") << size_t(0) << 0;
}

void TestImportRows::rows_walked_from_the_end() {
    QFETCH(size_t, memory_bound);
    QFETCH(int, rows);
    const ImportPlan plan = resident_plan();
    ImportRowConverter converter(plan, GROUPS);
    // filling() returns the block being filled. row_added() must follow each stored row so that
    // PreparedRows can close the block and spill it once the bound is reached.
    PreparedRows prepared(memory_bound);
    for (int i = 0; i < rows; ++i) {
        const QStringList cells{QStringLiteral("居民%1").arg(i), QString::number(i),
                                QString(i % 7, QLatin1Char('x')), i % 2 ? "一组" : "二组"};
        QVERIFY(converter.convert(i + 2, text_row(cells), prepared.filling()));
        prepared.row_added();
    }
    int expected = rows - 1;
    const PreparedBlock* block = nullptr;
    // take_last hands out blocks from the last one, and each block is walked backwards. expected
    // counts down from rows-1 and must end at -1, which proves every row came back exactly once in
    // order. With 0 rows the loop never runs.
    while (prepared.take_last(block)) {
        QVERIFY(!block->rows.empty());
        for (auto row = block->rows.crbegin(); row != block->rows.crend(); ++row, --expected) {
            QCOMPARE(row->number, expected + 2);
            QCOMPARE(described(*block, *row, 4),
                     QStringLiteral("values:居民%1|%1|%2|%3")
                         .arg(expected)
                         .arg(expected % 2 ? "1" : "2", QString(expected % 7, QLatin1Char('x'))));
        }
    }
    QCOMPARE(expected, -1);
}

QTEST_GUILESS_MAIN(TestImportRows)
#include "tst_import_rows.moc"
