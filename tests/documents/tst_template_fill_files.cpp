// Filling real templates: spreadsheets written by openpyxl and xlsxwriter, a Word form written by
// python-docx, the filled copies read back with those libraries, and the template never touched.
#include "template_fill_fixture.h"

#include "documents/template_filler.h"

#include <QCryptographicHash>
#include <QtTest>

namespace {
const FillRegister& resident_register() {
    static const FillRegister found = [] {
        for (const FillRegister& r : get_module_list())
            if (r.table == QStringLiteral("resident")) return r;
        qFatal("no resident register");
    }();
    return found;
}

SheetFillResult fill_sheet(const QString& template_path, const QString& output_path) {
    const FillRegister& reg = resident_register();
    const FieldMapping mapping =
        match_fields(read_excel_headers(template_path), reg.columns, reg.field_map);
    return fill_excel(template_path, output_path, mapping, reg.table, reg.field_map);
}

QByteArray file_hash(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

QJsonArray row(const QJsonObject& book, const QString& sheet, int index) {
    return book[QStringLiteral("sheets")][sheet].toArray().at(index).toArray();
}

QStringList texts(const QJsonValue& array) {
    QStringList out;
    for (const QJsonValue& v : array.toArray()) out << v.toString();
    return out;
}
}  // namespace

class TestTemplateFillFiles : public QObject {
    Q_OBJECT
private slots:
    // Header on row 3 below a merged title; a blank line between persons goes on, a person
    // found with empty values counts, 合计 and two signature lines end the list.
    void sheet_from_openpyxl() {
        TemplateFillFixture f;
        const QString tpl = f.sheet_template(QStringLiteral("openpyxl"));
        const QByteArray before = file_hash(tpl);
        QCOMPARE(read_excel_headers(tpl), (QStringList{"序号", "姓名", "身份证号", "联系电话",
                                                       "银行卡号", "补贴金额", "备注"}));
        const QString out = f.path(QStringLiteral("已填写.xlsx"));
        const SheetFillResult r = fill_sheet(tpl, out);
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(r.message, QStringLiteral("成功填充3人（表头在第3行），未找到1人（王五），跳过3行非数据行"));
        QCOMPARE(r.header_row, 3);
        QCOMPARE(r.not_found, QStringList{QStringLiteral("王五")});
        QCOMPARE(file_hash(tpl), before);

        const QJsonObject book = f.inspect_sheet(out);
        const QString list = QStringLiteral("发放名单");
        QCOMPARE(book["active"].toString(), list);
        // The first 张三 of the register; ID and card numbers stay text.
        QCOMPARE(row(book, list, 3), (QJsonArray{1, "张三", "110101199001011234", "13800000001",
                                                 "6228480000000000011", 300, QJsonValue()}));
        QCOMPARE(row(book, list, 4), (QJsonArray{2, "李四", "110101198502023456", "13800000002",
                                                 QJsonValue(), 300, "已核实"}));
        QCOMPARE(row(book, list, 6), (QJsonArray{3, "王五", QJsonValue(), QJsonValue(),
                                                 QJsonValue(), 300, QJsonValue()}));
        QCOMPARE(row(book, list, 7)[2], QJsonValue());  // 赵六: found, nothing to write
        QCOMPARE(row(book, list, 11)[2], QJsonValue());  // 孙七 lies below the end of the list
        QCOMPARE(book["merged"].toArray(), (QJsonArray{"A1:G1", "G8:G9"}));
        QCOMPARE(book["c4_format"].toString(), QStringLiteral("@"));
        QCOMPARE(book["c4_fill"].toString(), QStringLiteral("00FFF2CC"));
        QCOMPARE(row(book, QStringLiteral("说明"), 0), (QJsonArray{"本表由镇民政办下发，请勿改动表头"}));
        // Only the filled sheet differs (openpyxl's workbook already asks for recalculation).
        QCOMPARE(f.changed_parts(tpl, out), QStringList{QStringLiteral("xl/worksheets/sheet2.xml")});
    }

    // "人" heads the name column; aliases map the other titles; merged cells stay.
    void sheet_from_xlsxwriter() {
        TemplateFillFixture f;
        const QString tpl = f.sheet_template(QStringLiteral("xlsxwriter"));
        const QString out = f.path(QStringLiteral("已填写.xlsx"));
        const SheetFillResult r = fill_sheet(tpl, out);
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(r.message, QStringLiteral("成功填充2人（表头在第1行）"));
        const QJsonObject book = f.inspect_sheet(out);
        const QString sheet = QStringLiteral("名单");
        QCOMPARE(row(book, sheet, 1), (QJsonArray{"李四", "110101198502023456", QJsonValue(),
                                                  QJsonValue(), "幸福路2号", QJsonValue(), QJsonValue()}));
        QCOMPARE(row(book, sheet, 2), (QJsonArray{"张三", "110101199001011234", "农业银行",
                                                  "6228480000000000011", "幸福路1号", QJsonValue(),
                                                  QJsonValue()}));
        QCOMPARE(book["merged"].toArray(), (QJsonArray{"F1:G3"}));
    }

    void sheet_header_on_row_11() {
        TemplateFillFixture f;
        const QString tpl = f.sheet_template(QStringLiteral("row11"));
        QCOMPARE(read_excel_headers(tpl), QStringList{QStringLiteral("说明第1行")});
        const QString out = f.path(QStringLiteral("已填写.xlsx"));
        const SheetFillResult r = fill_sheet(tpl, out);
        QVERIFY(!r.ok);
        QVERIFY(r.message.startsWith(QStringLiteral("未找到表头行，请确保模板前10行内有包含'姓名'列的表头行")));
        QVERIFY(!QFile::exists(out));
    }

    // A filled copy never replaces its template, whatever the spelling of the path; files that
    // are no workbook or form give a message and no output.
    void refusals() {
        TemplateFillFixture f;
        const QString sheet = f.sheet_template(QStringLiteral("openpyxl"));
        const QString word = f.word_template();
        const QByteArray sheet_before = file_hash(sheet), word_before = file_hash(word);
        const QString same_sheet = f.outside.path() + QStringLiteral("/./") + QFileInfo(sheet).fileName();
        for (const QString& out : {sheet, same_sheet}) {
            const SheetFillResult r = fill_sheet(sheet, out);
            QVERIFY(!r.ok);
            QVERIFY(r.message.contains(QStringLiteral("不能与模板文件相同")));
        }
        const WordFillResult w = fill_word(word, word, {}, {}, resident_fill_field_map());
        QVERIFY(!w.ok);
        QVERIFY(w.message.contains(QStringLiteral("不能与模板文件相同")));
        QCOMPARE(file_hash(sheet), sheet_before);
        QCOMPARE(file_hash(word), word_before);

        const QString fake = f.path(QStringLiteral("假.xlsx"));
        QFile file(fake);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("姓名,身份证号\n张三,1\n");
        file.close();
        QCOMPARE(read_excel_headers(fake), QStringList());
        QCOMPARE(read_word_placeholders(fake), QStringList());
        const QString out = f.path(QStringLiteral("出.xlsx"));
        const SheetFillResult r = fill_sheet(fake, out);
        QVERIFY(!r.ok);
        QVERIFY(r.message.startsWith(QStringLiteral("读取失败: ")));
        const WordFillResult wr = fill_word(fake, out, {}, {}, resident_fill_field_map());
        QVERIFY(!wr.ok);
        QVERIFY(!QFile::exists(out));
    }

    // Across and down tables, merged, nested and empty tables, placeholders split over runs,
    // {{name}} through the column key, a placeholder in a nested table.
    void word_form() {
        TemplateFillFixture f;
        const QString tpl = f.word_template();
        const QByteArray before = file_hash(tpl);
        const QStringList placeholders = read_word_placeholders(tpl);
        QCOMPARE(QSet<QString>(placeholders.begin(), placeholders.end()),
                 (QSet<QString>{"姓名", "name", " 身份证号 ", "未知字段", "性别"}));
        const QList<DataRecord> data = query_data(QStringLiteral("resident"), resident_fill_field_map(), 1);
        QCOMPARE(data.size(), 1);
        QCOMPARE(record_value(data.first(), QStringLiteral("姓名")).toString(), QStringLiteral("张三"));

        const QString out = f.path(QStringLiteral("申请表_已填写.docx"));
        const WordFillResult r = fill_word(tpl, out, placeholders, data, resident_fill_field_map());
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(r.persons_across, 2);  // 张三, 李四; 赵六 found but nothing to write
        QCOMPARE(r.tables_down, 1);
        QCOMPARE(r.tables_skipped, 1);
        QCOMPARE(r.not_found, (QStringList{"王五", "钱八", "王五", "联系电话"}));
        QCOMPARE(r.placeholders_left, QStringList{QStringLiteral("未知字段")});
        QCOMPARE(r.message, QStringLiteral("表格填充完成：横向2人，纵向1个，替换占位符4个，未替换：未知字段"));
        QCOMPARE(file_hash(tpl), before);

        const QJsonObject doc = f.inspect_word(out);
        QCOMPARE(texts(doc["paragraphs"]).mid(0, 2),
                 (QStringList{"申请人：张三，登记名张三", "身份证号：110101199001011234，其他：{{未知字段}}"}));
        const QJsonArray tables = doc["tables"].toArray();
        const QJsonArray across = tables[0].toArray();
        QCOMPARE(texts(across[2]), (QStringList{"张三", "110101199001011234", "手填电话", ""}));
        QCOMPARE(texts(across[3]), (QStringList{"王五", "", "", ""}));
        QCOMPARE(texts(across[4]), (QStringList{"李四", "110101198502023456", "13800000002", ""}));
        QCOMPARE(texts(across[6]), (QStringList{"赵六", "", "", ""}));
        QCOMPARE(texts(across[0]), QStringList(4, QStringLiteral("补贴发放名单")));
        const QJsonArray down = tables[1].toArray();
        QCOMPARE(texts(down[1]), (QStringList{"身份证号", "110101198502023456"}));
        QCOMPARE(texts(down[2]), (QStringList{"家庭住址", "幸福路2号"}));
        QCOMPARE(texts(doc["nested"]), (QStringList{"性别", "男"}));
        QCOMPARE(texts(tables[2].toArray()[1]), (QStringList{"性别", ""}));  // 钱八 is no resident
        // Across reported its names as not found, so the down rule left 张三's phone out.
        QCOMPARE(texts(tables[4].toArray()[2]), (QStringList{"联系电话", "", ""}));
    }

    // Without a record the tables are still filled and every placeholder stays.
    void word_form_without_record() {
        TemplateFillFixture f;
        const QString tpl = f.word_template();
        const QString out = f.path(QStringLiteral("出.docx"));
        const WordFillResult r =
            fill_word(tpl, out, read_word_placeholders(tpl), {}, resident_fill_field_map());
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(r.message, QStringLiteral("表格填充完成：横向2人，纵向1个"));
        QCOMPARE(r.placeholders_replaced, QStringList());
        QCOMPARE(texts(f.inspect_word(out)["paragraphs"]).first(),
                 QStringLiteral("申请人：{{姓名}}，登记名{{name}}"));
    }
};

QTEST_GUILESS_MAIN(TestTemplateFillFiles)
#include "tst_template_fill_files.moc"
