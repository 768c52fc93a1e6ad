// Smart import: reading table files from other programs, guessing the register, mapping the
// columns, checking the rows and writing them in one transaction.
#include "core/clock.h"
#include "core/database.h"
#include "core/module_registry.h"
#include "core/schema.h"
#include "documents/smart_importer.h"
#include "smart_import_fixture.h"
#include "support/test_env.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Tests SmartImporter directly, step by step as the import runs. detect_module scores a header
// list against MODULES and explains its score. auto_map_fields maps headers to a register's
// columns. parse_file reads CSV, workbook and Word files into headers and rows. validate_data
// sorts the rows into errors, warnings and values that can be derived. import_data writes the
// rows, derives values from them and logs the import. init gives each test its own data directory,
// a fixed test clock and a database, so the ages derived from identity numbers are the same on
// every run. module_index returns a register's position in MODULES by its display name, or -1 if
// none has that name.
int module_index(const QString& name) {
    for (int i = 0; i < MODULES.size(); ++i)
        if (MODULES.at(i).name == name) return i;
    return -1;
}

// Returns the column of the first entry for the header, or an empty string when the header got no
// entry, so unmapped rows can expect "".
QString mapped(const ColumnMap& mapping, const QString& header) {
    for (const ColumnMapping& entry : mapping)
        if (entry.header == header) return entry.column;
    return QString();
}
}  // namespace

class TestSmartImport : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void detect_module_data();
    void detect_module();
    void map_fields_data();
    void map_fields();

    void parse_text_files_data();
    void parse_text_files();
    void parse_workbooks_and_word_data();
    void parse_workbooks_and_word();

    void validate_rows();
    void import_rows_and_derive();
    void refused_row_and_lost_transaction();

private:
    std::unique_ptr<TestDataDir> m_env;
    std::unique_ptr<TestClock> m_clock;
    QTemporaryDir m_files;
};

// The clock is fixed per test; import_rows_and_derive relies on it for the derived ages 76 and 41.
void TestSmartImport::init() {
    m_env = std::make_unique<TestDataDir>();
    m_clock = std::make_unique<TestClock>(QDateTime(QDate(2026, 6, 15), QTime(9, 0)));
    init_db();
}

void TestSmartImport::cleanup() {
    // The clock and data directory are released in the reverse of the order init created them.
    m_clock.reset();
    m_env.reset();
}

// Confidence and reason are compared exactly. Rows that match no register expect an empty name,
// confidence 0 and the fixed "nothing recognised" reason.
void TestSmartImport::detect_module_data() {
    QTest::addColumn<QStringList>("headers");
    QTest::addColumn<QString>("module");
    QTest::addColumn<int>("confidence");
    QTest::addColumn<QString>("reason");

    // Only two headers match exactly, and the marker keyword in the third header is what settles
    // the register at 71.
    QTest::newRow("party members by a marker text")
        << QStringList{"姓名", "身份证号", "入党时间"} << "党员管理" << 71
        << "精确匹配2列，模糊匹配2列，关键词匹配['入党时间']";
    QTest::newRow("residents") << QStringList{"姓名", "身份证号", "性别", "联系电话"} << "居民信息"
                               << 94 << "精确匹配4列，模糊匹配4列";
    QTest::newRow("nothing fits") << QStringList{"年度", "备注说明"} << QString() << 0
                                  << "未识别到匹配模块";
    // The first row is the header: a title row above it names no column.
    QTest::newRow("title row read as the header")
        << QStringList{"2024年度花名册", "", ""} << QString() << 0 << "未识别到匹配模块";
    // All-empty headers take the same no-match path as headers that fit nothing.
    QTest::newRow("empty headers") << QStringList{"", ""} << QString() << 0 << "未识别到匹配模块";
}

void TestSmartImport::detect_module() {
    QFETCH(QStringList, headers);
    QFETCH(QString, module);
    QFETCH(int, confidence);
    QFETCH(QString, reason);
    const ModuleGuess guess = SmartImporter::detect_module(headers);
    // The name is read from MODULES only when found() holds, so no-match rows never index MODULES
    // with their index.
    QCOMPARE(guess.found() ? MODULES.at(guess.index).name : QString(), module);
    QCOMPARE(guess.confidence, confidence);
    QCOMPARE(guess.reason, reason);
}

// The rows cover, in turn, a label, a column key in any case, containment in either direction
// between header and label, and aliases. They also cover an alias that belongs to another
// register, which maps to nothing here.
void TestSmartImport::map_fields_data() {
    QTest::addColumn<QString>("module");
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("column");

    QTest::newRow("a label") << "居民信息" << "门牌号" << "house_no";
    QTest::newRow("a column key, any case") << "居民信息" << "IDCARD" << "idcard";
    // Containment in a label comes before any alias.
    QTest::newRow("电话 inside 联系电话") << "居民信息" << "电话" << "phone";
    QTest::newRow("label inside the header") << "居民信息" << "户主身份证号码" << "idcard";
    QTest::newRow("an alias") << "党员管理" << "入党时间" << "join_date";
    QTest::newRow("an alias, any case") << "居民信息" << "Phone" << "phone";
    QTest::newRow("inside an alias") << "居民信息" << "手机" << "phone";
    QTest::newRow("alias of a label the register lacks") << "居民信息" << "入党时间" << "";
    QTest::newRow("no match") << "居民信息" << "备注说明" << "";
}

void TestSmartImport::map_fields() {
    QFETCH(QString, module);
    QFETCH(QString, header);
    QFETCH(QString, column);
    // Each header is mapped alongside the name header, checking that mapping one does not take or
    // disturb the other's column.
    const ColumnMap mapping =
        SmartImporter::auto_map_fields({QStringLiteral("姓名"), header}, module_index(module));
    QCOMPARE(mapped(mapping, header), column);
    QCOMPARE(mapped(mapping, QStringLiteral("姓名")), QStringLiteral("name"));
}

// The CSV has CRLF line ends, a cell padded with spaces and a row of empty cells. Two rows are
// expected with the padding trimmed, so rows with no content are dropped.
void TestSmartImport::parse_text_files_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("headers");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("error");

    const QByteArray csv = QStringLiteral("姓名,身份证号\r\n 张三 ,11010519491231002X\r\n,\r\n"
                                          "李四,440304198506151237\r\n")
                               .toUtf8();
    QTest::newRow("CSV with a byte-order mark")
        << "bom.csv" << QByteArray("\xEF\xBB\xBF") + csv << QStringList{"姓名", "身份证号"} << 2
        << "";
    // The same text re-encoded as GB18030 without a byte-order mark, so the parser has to tell the
    // encoding from the bytes alone.
    QStringEncoder gb("GB18030");
    const QByteArray gb_bytes = gb(QString::fromUtf8(csv));
    QTest::newRow("GB18030 CSV as Excel saves it")
        << "gb.csv" << gb_bytes << QStringList{"姓名", "身份证号"} << 2 << "";
    // The only line after the header is empty, which counts as no data row at all.
    QTest::newRow("header only") << "head.csv" << QByteArray("姓名,身份证号\r\n,\r\n")
                                 << QStringList() << 0
                                 << "文件中没有数据行（至少需要表头+1行数据）";
    // Parse failures are matched by their prefix, since the detail after the colon comes from the
    // underlying reader.
    QTest::newRow("unclosed quote") << "bad.csv" << QByteArray("姓名\r\n\"张三\r\n")
                                    << QStringList() << 0 << "解析失败：";
    QTest::newRow("not a workbook") << "fake.xlsx" << QByteArray("plain text") << QStringList()
                                    << 0 << "解析失败：";
    QTest::newRow("not a Word file") << "fake.docx" << QByteArray("plain text") << QStringList()
                                     << 0 << "解析Word失败：";
    QTest::newRow("other format") << "list.txt" << QByteArray("姓名") << QStringList() << 0
                                  << "不支持的格式：.txt";
}

void TestSmartImport::parse_text_files() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, headers);
    QFETCH(int, rows);
    QFETCH(QString, error);
    const QString path = m_files.filePath(name);
    QVERIFY(write_bytes(path, bytes));
    const ParsedTable table = SmartImporter::parse_file(path);
    // An empty expected error demands no error at all; otherwise only the start of the message is
    // compared.
    QVERIFY2(error.isEmpty() ? table.error.isEmpty() : table.error.startsWith(error),
             qPrintable(table.error));
    QCOMPARE(table.headers, headers);
    QCOMPARE(table.rows.size(), rows);
    // The first row shows the cell " 张三 " came back trimmed.
    if (rows > 0) QCOMPARE(table.rows.first(), (QStringList{"张三", "11010519491231002X"}));
}

// The files come from write_smart_import_fixture by kind. Errors here are compared in full, unlike
// the prefixes in parse_text_files.
void TestSmartImport::parse_workbooks_and_word_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("headers");
    QTest::addColumn<QList<QStringList>>("rows");
    QTest::addColumn<QString>("error");

    const QStringList header{"姓名", "身份证号", "入党时间", "联系电话"};
    const QStringList zhang{"张三", "11010519491231002X", "1975-07-01", "13800000001"};
    const QStringList li{"李四", "440304198506151237", "2001-07-01", "13800000002"};
    // With the identity number stored as a number, the third row's value comes back in
    // floating-point notation and its empty date as an empty string. The reader does not restore
    // long digit strings.
    QTest::newRow("openpyxl, numbers typed as numbers")
        << "openpyxl" << "book.xlsx" << header
        << QList<QStringList>{zhang, li, {"王五", "4.403041985061512e+17", "", "13800000003"}}
        << "";
    QTest::newRow("xlsxwriter") << "xlsxwriter" << "book.xlsx" << header
                                << QList<QStringList>{zhang, li} << "";
    // The first row is always taken as the header, so a title row becomes the only header and the
    // real header becomes the first data row.
    QTest::newRow("title row above the header")
        << "titled" << "titled.xlsx" << QStringList{"2024年党员花名册"}
        << QList<QStringList>{header, zhang, li} << "";
    QTest::newRow("header-only sheet") << "header_only" << "head.xlsx" << QStringList()
                                       << QList<QStringList>()
                                       << "文件中没有数据行（至少需要表头+1行数据）";
    // The merged row repeats its text in each grid column; the nested table's text is not
    // part of the outer cell.
    QTest::newRow("Word: merged cells and a nested table")
        << "word_tables" << "form.docx" << header
        << QList<QStringList>{zhang, li, QStringList(4, "备注：以上信息已核实")} << "";
    QTest::newRow("Word: empty first table") << "word_empty_first" << "empty.docx" << QStringList()
                                             << QList<QStringList>() << "表格中没有数据行";
    QTest::newRow("Word without a table") << "word_no_table" << "none.docx" << QStringList()
                                          << QList<QStringList>() << "Word文件中没有表格";
}

void TestSmartImport::parse_workbooks_and_word() {
    QFETCH(QString, kind);
    QFETCH(QString, name);
    QFETCH(QStringList, headers);
    QFETCH(QList<QStringList>, rows);
    QFETCH(QString, error);
    const QString path = m_files.filePath(name);
    QString why;
    QVERIFY2(write_smart_import_fixture(kind, path, &why), qPrintable(why));
    const ParsedTable table = SmartImporter::parse_file(path);
    QCOMPARE(table.error, error);
    QCOMPARE(table.headers, headers);
    QCOMPARE(table.rows, rows);
}

// The row numbers in the messages count the header as row 1, so rows.at(1) is reported as row 3.
// The 17-character number is the only error and the only row dropped, which leaves 4 valid rows.
// The lower-case x still counts as a duplicate, so comparison ignores case. A row with two
// problems gets one warning with its notes joined by "; ". The row with no number passes with no
// message.
void TestSmartImport::validate_rows() {
    const QStringList headers{"姓名", "身份证号", "手机号码", "性别"};
    const ColumnMap mapping = SmartImporter::auto_map_fields(headers, module_index("党员管理"));
    const DataRows rows = {
        {"张三", "11010519491231002X", "13800000001", ""},
        {"短号", "44030419850615123", "13800000002", ""},   // 17 characters
        {"重复", "11010519491231002x", "1380000", "女"},     // the first again, lower-case x
        {"错位", "440304198506151238", "", "男"},           // wrong check digit
        {"无号", "", "", ""},
    };
    const ValidationResult result =
        SmartImporter::validate_data(headers, rows, mapping, QStringLiteral("party_member"));
    QCOMPARE(result.errors, QStringList{"第3行：身份证号长度应为18位（当前17位）"});
    QCOMPARE(result.valid_rows.size(), 4);
    QVERIFY(!result.valid_rows.contains(rows.at(1)));
    QCOMPARE(result.warnings.size(), 2);
    // The repeated number is masked, showing its first six and last four characters.
    QCOMPARE(result.warnings.at(0),
             "第4行：身份证号重复：110105****002x; 手机号长度应为11位（当前7位）");
    QVERIFY2(result.warnings.at(1).startsWith("第5行：身份证号可能有误：校验位"),
             qPrintable(result.warnings.at(1)));
    // Birth date and age are empty on both rows with a valid number; the gender of the second
    // is given.
    QCOMPARE(result.derivable_rows, 2);
    // Derivable columns are listed in the order birth, gender, age.
    QStringList derivable;
    for (const DerivedColumn& column : result.derivable) derivable << column.column;
    QCOMPARE(derivable, (QStringList{"birth", "gender", "age"}));
}

// Validation decides the rows and derivable columns, and derivation is switched on. Of five rows,
// the one with nothing mapped is skipped without counting as failed, giving 4 inserted and 0
// failed. sync_stamp <> '' checks that every stored row got a non-empty stamp.
void TestSmartImport::import_rows_and_derive() {
    const QStringList headers{"姓名", "身份证号", "性别", "备注说明"};
    const ColumnMap mapping = SmartImporter::auto_map_fields(headers, module_index("党员管理"));
    const DataRows rows = {
        {"张三", "11010519491231002X", "", "x"},
        {"李四", "440304198506151237", "女", ""},   // a given gender is kept
        {"", "", "", "只有备注"},                      // nothing mapped: passed over
        {"王五", "440304198506151238", "", ""},     // wrong number: nothing derived
        {"张三", "11010519491231002X", "", ""},     // the same number again goes in too
    };
    const ValidationResult checked =
        SmartImporter::validate_data(headers, rows, mapping, QStringLiteral("party_member"));
    const SmartImportResult result = SmartImporter::import_data(
        QStringLiteral("party_member"), mapping, checked.valid_rows, headers, true,
        checked.derivable, QStringLiteral("党员管理"));
    QCOMPARE(result.inserted, 4);
    QCOMPARE(result.failed, 0);
    QVERIFY(result.errors.isEmpty());
    auto conn = open_db();
    QStringList stored_rows;
    for (const DbRow& row : conn->query(QStringLiteral(
             "SELECT name, idcard, gender, birth, age, sync_stamp <> '' FROM party_member "
             "ORDER BY id")))
        stored_rows << QStringList{row.text(0), row.text(1), row.text(2), row.text(3),
                                   row.text(4), row.text(5)}
                           .join('|');
    // Gender, birth date and age come from the number when they are left empty, and the ages
    // follow the test clock. The row with the wrong check digit gets none of them.
    QCOMPARE(stored_rows, (QStringList{"张三|11010519491231002X|女|1949-12-31|76|1",
                                       "李四|440304198506151237|女|1985-06-15|41|1",
                                       "王五|440304198506151238||||1",
                                       "张三|11010519491231002X|女|1949-12-31|76|1"}));
    // The newest log entry names the register label and both counts.
    QCOMPARE(stored("SELECT op_desc FROM sys_log ORDER BY id DESC LIMIT 1"),
             QStringLiteral("智能导入党员管理：成功4条，失败0条"));

    // No mapped column the table has.
    const SmartImportResult none = SmartImporter::import_data(
        QStringLiteral("party_member"), {{"备注说明", "no_such_column"}}, rows, headers);
    QCOMPARE(none.inserted, 0);
    QCOMPARE(none.failed, 5);
    QCOMPARE(none.errors, QStringList{"没有匹配的字段"});
}

// This test uses two SQLite trigger outcomes. RAISE(ABORT) fails only the statement that fired it,
// so one row fails and the rest commit. RAISE(ROLLBACK) ends the whole transaction, so rows
// already inserted in the same call are undone.
void TestSmartImport::refused_row_and_lost_transaction() {
    const QStringList headers{"姓名", "身份证号"};
    const ColumnMap mapping = SmartImporter::auto_map_fields(headers, module_index("居民信息"));
    // The numbers are invalid, but import_data is given the rows directly without validation, so
    // they reach the table.
    const DataRows rows = {{"甲", "1"}, {"乙", "2"}, {"丙", "3"}};
    const auto names = [] {
        QStringList list;
        for (const DbRow& row : open_db()->query(QStringLiteral("SELECT name FROM resident "
                                                                "ORDER BY id")))
            list << row.text(0);
        return list;
    };
    // A row written beforehand shows that the rollback leaves earlier data in place.
    exec_sql(m_env->db_path(), "INSERT INTO resident (name) VALUES ('原有')");

    // A row the table refuses fails alone; the others are committed.
    exec_sql(m_env->db_path(),
             "CREATE TRIGGER refuse BEFORE INSERT ON resident WHEN NEW.name = '乙' "
             "BEGIN SELECT RAISE(ABORT, '不接受乙'); END");
    SmartImportResult result =
        SmartImporter::import_data(QStringLiteral("resident"), mapping, rows, headers);
    QCOMPARE(result.inserted, 2);
    QCOMPARE(result.failed, 1);
    // The second data row is reported as row 3, the header being row 1, with the trigger's own
    // message as the text.
    QCOMPARE(result.errors, QStringList{"第3行：不接受乙"});
    QCOMPARE(names(), (QStringList{"原有", "甲", "丙"}));

    // A failure that ends the transaction leaves the register as it was.
    exec_sql(m_env->db_path(),
             "DROP TRIGGER refuse; CREATE TRIGGER refuse BEFORE INSERT ON resident "
             "WHEN NEW.name = '丙' BEGIN SELECT RAISE(ROLLBACK, '磁盘已满'); END");
    // The rollback at the third row also undoes the first row of this call. All 3 rows count as
    // failed, with one error whose detail varies.
    result = SmartImporter::import_data(QStringLiteral("resident"), mapping, rows, headers);
    QCOMPARE(result.inserted, 0);
    QCOMPARE(result.failed, 3);
    QCOMPARE(result.errors.size(), 1);
    QVERIFY2(result.errors.first().startsWith("导入异常："), qPrintable(result.errors.first()));
    QCOMPARE(names(), (QStringList{"原有", "甲", "丙"}));
}

QTEST_GUILESS_MAIN(TestSmartImport)
#include "tst_smart_import.moc"
