// The clerk's round trip on the real register page: a sheet holding every kind of value the
// registers keep is imported, one field of each record is changed in the editor and another in
// the detail, and both the exported file (read back by openpyxl or Python's csv) and the stored
// rows differ from what came in only in those fields.
#include "core/current_user.h"
#include "core/module_registry.h"
#include "core/schema.h"
#include "office/python_fixture.h"
#include "records/column_layout.h"
#include "records/generic_add_dialog.h"
#include "records/generic_table_page.h"
#include "records/record_detail.h"
#include "records/register_table_model.h"
#include "records/register_transfer.h"
#include "residents/resident_detail_dialog.h"
#include "shell/page_factory.h"
#include "support/gui_helpers.h"
#include "support/test_env.h"
#include "ui/prompts.h"

#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

namespace {

// Writes the sheet (a JSON list of rows, null for an empty cell) as a clerk's file: xlsx by
// openpyxl, with a literal "_xHHHH_" escaped as Excel saves it, or a UTF-8 CSV with a BOM.
const char* WRITE_SHEET = R"(
import csv, json, re, sys, openpyxl
path, rows = sys.argv[1], json.load(sys.stdin)
if path.endswith('.csv'):
    with open(path, 'w', encoding='utf-8-sig', newline='') as f:
        csv.writer(f).writerows([['' if v is None else v for v in row] for row in rows])
else:
    wb = openpyxl.Workbook()
    for row in rows:
        wb.active.append([re.sub(r'_(x[0-9A-Fa-f]{4}_)', r'_x005F_\1', v) if isinstance(v, str)
                          else v for v in row])
    wb.save(path)
)";

// The exported file's rows as texts. openpyxl leaves Excel's "_xHHHH_" escapes as they are
// stored: they are decoded here as Excel reads them.
const char* READ_EXPORT = R"(
import csv, json, re, sys, openpyxl
path = sys.argv[1]
if path.endswith('.csv'):
    with open(path, encoding='utf-8-sig', newline='') as f:
        rows = list(csv.reader(f))
else:
    def text(v):
        if v is None: return ''
        if not isinstance(v, str): return str(v)
        return re.sub(r'_x([0-9A-Fa-f]{4})_', lambda m: chr(int(m[1], 16)), v)
    rows = [[text(v) for v in row] for row in openpyxl.load_workbook(path).active.iter_rows(values_only=True)]
print(json.dumps(rows, ensure_ascii=False))
)";

// The stored records of a table by name: every column but the change stamps, and the record's
// custom values.
const char* DUMP_TABLE = R"(
import json, sqlite3, sys
db = sqlite3.connect(sys.argv[1])
cur = db.execute('SELECT * FROM ' + sys.argv[2])
names = [d[0] for d in cur.description]
rows = {row['id']: row for row in (dict(zip(names, values)) for values in cur)}
for record_id, key, value in db.execute(
        'SELECT record_id, column_key, value FROM custom_data WHERE table_name = ?', (sys.argv[2],)):
    rows[record_id][key] = value
for row in rows.values():
    row.pop('sync_stamp', None)
    row.pop('update_time', None)
print(json.dumps({row['name']: row for row in rows.values()}, ensure_ascii=False))
)";

QJsonDocument python_json(const char* script, const QStringList& args,
                          const QByteArray& input = {}) {
    const PythonRun run = run_python(QString::fromUtf8(script), args, input);
    if (!run.ok) qWarning("%s", qPrintable(run.error));
    return QJsonDocument::fromJson(run.out);
}

// A text longer than a line edit holds by default (32767), or Excel's own limit for xlsx.
QString long_text(bool csv) {
    const int units = csv ? 40000 : 32767;
    return QString(units - 2, QChar(u'长')) + QStringLiteral("😀");
}

QString cell_text(const QJsonValue& value, const QString& long_value) {
    if (value.isDouble()) return QString::number(value.toDouble(), 'g', 17);
    const QString text = value.toString();
    return text == QLatin1String("<long>") ? long_value : text;
}

// One field of the record shown in `row` is set to `value` in the page's editor.
void edit_in_editor(GenericTablePage& page, int row, const QString& label, const QString& value) {
    page.table->setCurrentIndex(page.model->index(row, 0));
    bool ran = false;
    on_dialog<GenericAddDialog>(
        [&](GenericAddDialog* dlg) {
            QWidget* input = dlg->input(label);
            if (auto* edit = qobject_cast<QLineEdit*>(input)) {
                edit->setText(value);
            } else if (auto* combo = qobject_cast<QComboBox*>(input)) {
                QVERIFY2(combo->findText(value) >= 0, qPrintable(label));
                combo->setCurrentIndex(combo->findText(value));
            } else {
                QFAIL(qPrintable(QStringLiteral("no input for ") + label));
            }
            button(dlg, QStringLiteral("保存"))->click();
        },
        &ran);
    page.edit_record();
    QVERIFY(ran);
}

// The same in the page's detail: 查看, "✏️ 编辑", change the box, "💾 保存". Residents
// have a detail of their own, driven the same way.
void edit_in_detail(GenericTablePage& page, int row, const QString& label, const QString& value) {
    page.table->setCurrentIndex(page.model->index(row, 0));
    bool ran = false;
    on_dialog<QDialog>(
        [&](QDialog* dlg) {
            button(dlg, QStringLiteral("✏️ 编辑"))->click();
            QLineEdit* box = nullptr;
            if (auto* detail = qobject_cast<PageDetailDialog*>(dlg)) {
                for (int c = 0; c < page.columns.size() && !box; ++c)
                    if (page.columns.at(c).label == label) box = detail->value_edits().at(c);
            } else if (auto* detail = qobject_cast<ResidentDetailDialog*>(dlg)) {
                box = detail->field_edit(label);
            }
            QVERIFY2(box, qPrintable(label));
            box->setText(value);
            button(dlg, QStringLiteral("💾 保存"))->click();
        },
        &ran);
    page.view_detail();
    QVERIFY(ran);
}

// "record/column: actual ≠ expected" for every field of the stored records that differs (long
// values shortened), so that a failure names what was lost.
QStringList differences(const QJsonObject& actual, const QJsonObject& expected) {
    const auto shown = [](const QJsonValue& value) {
        const QString text =
            QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact))
                .mid(1)
                .chopped(1);
        return text.size() > 40 ? text.left(40) + QStringLiteral("…(%1)").arg(text.size()) : text;
    };
    QStringList out;
    QStringList names = actual.keys() + expected.keys();
    names.removeDuplicates();
    for (const QString& name : names) {
        const QJsonObject a = actual.value(name).toObject();
        const QJsonObject e = expected.value(name).toObject();
        QStringList keys = a.keys() + e.keys();
        keys.removeDuplicates();
        for (const QString& key : keys)
            if (a.value(key) != e.value(key))
                out << name + QLatin1Char('/') + key + QStringLiteral(": ") + shown(a.value(key)) +
                           QStringLiteral(" ≠ ") + shown(e.value(key));
    }
    return out;
}

int row_of(const GenericTablePage& page, const QString& name) {
    for (int r = 0; r < page.model->rowCount(); ++r)
        if (page.model->cell_text(r, 0) == name) return r;
    return -1;
}

}  // namespace

class TestClerkRoundTrip : public QObject {
    Q_OBJECT

private slots:
    void init() {
        env = std::make_unique<TestDataDir>();
        init_db();
        CURRENT_USER.set(QStringLiteral("admin"));
        scripted = std::make_unique<ScriptedPrompts>();
    }
    void cleanup() {
        scripted.reset();
        env.reset();
    }

    void import_edit_export_data();
    void import_edit_export();

private:
    std::unique_ptr<TestDataDir> env;
    std::unique_ptr<ScriptedPrompts> scripted;
};

// Each register: columns added to its layout, records as label -> cell ("<long>" for the long
// text; numbers are number cells), and per record the field changed in the editor and the one
// changed in the detail.
void TestClerkRoundTrip::import_edit_export_data() {
    QTest::addColumn<QString>("module_name");
    QTest::addColumn<QString>("file_name");
    QTest::addColumn<QByteArray>("case_json");
    const QByteArray low_income = R"({
"extra_columns": [["备注2", "custom_1"], ["帮扶措施", "custom_2"]],
"records": [
 {"cells": {"姓名": "李四（已故）", "身份证号": "01010119900101123X", "家庭住址": "<long>",
            "等级": "A类", "月发放金额": 350.5, "享受人数": 3, "联系电话": "13800000001",
            "批准时间": "2024-03-01", "领取证编号": "0012",
            "赡养抚养扶养人": "[{\"name\": \"子女甲\", \"idcard\": \"\", \"relation\": \"儿子\"}]",
            "备注2": "（暂缓）复核"},
  "editor": ["联系电话", "13900000009"], "detail": ["备注2", "已复核"]},
 {"cells": {"姓名": "王五", "身份证号": "110101199001011234",
            "家庭住址": "村东头\r\n老槐树下\n第二排", "月发放金额": "0350", "批准时间": "2024年3月",
            "领取证编号": "_x0041_", "备注2": "a,\"b\"\tc", "帮扶措施": "😀 节日慰问"},
  "editor": ["等级", "B类"], "detail": ["帮扶措施", "走访"]},
 {"cells": {"姓名": "赵六", "享受人数": 1},
  "editor": ["家庭住址", "新址"], "detail": ["联系电话", "130"]}
]})";
    const QByteArray moved_out = R"({
"extra_columns": [["去向", "custom_1"]],
"records": [
 {"cells": {"姓名": "小红", "性别": "女", "现住址": "杭州市（暂住）", "关联户主": "张三（户主）",
            "与户主关系": "孙女", "去向": "务工"},
  "editor": ["联系电话", "135"], "detail": ["去向", "求学"]},
 {"cells": {"姓名": "小明", "性别": "未说明", "现住址": "<long>", "关联户主": "李四",
            "与户主关系": "儿子"},
  "editor": ["与户主关系", "其他"], "detail": ["联系电话", "136"]}
]})";
    const QByteArray residents = R"({
"extra_columns": [["备注", "custom_1"], ["身高", "custom_2"]],
"groups": ["一组", "二组"],
"records": [
 {"cells": {"姓名": "张三", "身份证号": "33010219900101002X", "性别": "男", "出生年月": "1990-01-01",
            "联系电话": "13700000000", "门牌号": "8号", "与户主关系": "孙子", "家庭人数": 3,
            "网格员": "王五（组长）", "所属村组": "一组", "开户行": "农商行（城东支行）",
            "银行卡号": "6217000010001234567", "备注": "第一行\r\n第二行"},
  "editor": ["开户行", "农业银行"], "detail": ["联系电话", "13700000001"]},
 {"cells": {"姓名": "李四", "性别": "未说明", "出生年月": "1985年", "门牌号": "0801",
            "所属村组": "二组", "备注": "<long>"},
  "editor": ["网格员", "赵六"], "detail": ["备注", "已核"]}
]})";
    for (const char* format : {"xlsx", "csv"}) {
        const QString file = QStringLiteral("sheet.") + QLatin1String(format);
        QTest::addRow("低保户 %s", format) << "低保户" << file << low_income;
        QTest::addRow("迁出子女 %s", format) << "迁出子女" << file << moved_out;
        QTest::addRow("居民信息 %s", format) << "居民信息" << file << residents;
    }
}

void TestClerkRoundTrip::import_edit_export() {
    QFETCH(QString, module_name);
    QFETCH(QString, file_name);
    QFETCH(QByteArray, case_json);
    const QJsonObject sheet_case = QJsonDocument::fromJson(case_json).object();
    QVERIFY(!sheet_case.isEmpty());
    const bool csv = file_name.endsWith(QLatin1String(".csv"));
    const QString long_value = long_text(csv);
    const ModuleEntry& entry = *find_module(module_name);

    // The page's layout: the register's columns and the extra ones.
    QList<ColumnEntry> layout;
    for (const ModuleColumn& column : entry.columns)
        layout << ColumnEntry{column.column, column.label, true, false, std::nullopt};
    for (const QJsonValue& extra : sheet_case.value("extra_columns").toArray()) {
        const QString key = extra.toArray().at(1).toString();
        layout << ColumnEntry{key, extra.toArray().at(0).toString(), true, is_custom_key(key),
                              std::nullopt};
    }
    QVERIFY(save_column_config(QStringLiteral("admin"), entry.table, layout));
    for (const QJsonValue& group : sheet_case.value("groups").toArray())
        exec_sql(env->db_path(),
                 QStringLiteral("INSERT INTO village_groups (group_name) VALUES ('%1')")
                     .arg(group.toString()));
    const RegisterPageInfo info = register_page_info(entry, QStringLiteral("admin"));
    QCOMPARE(info.columns.size(), layout.size());
    QStringList labels;
    for (const ModuleColumn& column : info.columns) labels << column.label;

    // The sheet, and what the export must give back: the sheet's texts with the edits made.
    QJsonArray sheet{QJsonArray::fromStringList(labels)};
    QHash<QString, QStringList> expected;
    const QJsonArray records = sheet_case.value("records").toArray();
    for (const QJsonValue& record : records) {
        const QJsonObject cells = record.toObject().value("cells").toObject();
        QJsonArray row;
        QStringList texts;
        for (const QString& label : labels) {
            const QJsonValue cell = cells.value(label);
            row << (cell.isString() && cell.toString() == QLatin1String("<long>")
                        ? QJsonValue(long_value)
                        : cell);
            texts << cell_text(cell, long_value);
        }
        sheet << row;
        for (const char* where : {"editor", "detail"}) {
            const QJsonArray edit = record.toObject().value(where).toArray();
            texts[labels.indexOf(edit.at(0).toString())] = edit.at(1).toString();
        }
        expected.insert(texts.first(), texts);
    }
    const QString path = env->root() + QLatin1Char('/') + file_name;
    const PythonRun written =
        run_python(QString::fromUtf8(WRITE_SHEET), {path}, QJsonDocument(sheet).toJson());
    PY_OK(written);
    const ImportResult imported = import_register_file(info, path);
    QVERIFY2(imported.status == ImportResult::Status::Done && imported.added == records.size(),
             qPrintable(imported.message.text));
    QVERIFY2(imported.unknown_groups.isEmpty() && imported.skipped_columns.isEmpty(),
             qPrintable(imported.message.text));

    const QJsonObject before = python_json(DUMP_TABLE, {env->db_path(), entry.table}).object();
    QCOMPARE(before.size(), records.size());

    // The page the window opens for the register.
    std::unique_ptr<GenericTablePage> page(
        qobject_cast<GenericTablePage*>(create_module_page(entry)));
    QVERIFY(page);
    QCOMPARE(page->columns.size(), labels.size());
    QJsonObject after_expected = before;
    for (const QJsonValue& value : records) {
        const QJsonObject record = value.toObject();
        const QString name = record.value("cells").toObject().value("姓名").toString();
        const QJsonArray editor = record.value("editor").toArray();
        const QJsonArray detail = record.value("detail").toArray();
        edit_in_editor(*page, row_of(*page, name), editor.at(0).toString(),
                       editor.at(1).toString());
        scripted->clear();
        const int detail_column = labels.indexOf(detail.at(0).toString());
        edit_in_detail(*page, row_of(*page, name), detail.at(0).toString(),
                       detail.at(1).toString());
        QCOMPARE(scripted->messages(), QStringList{"info|提示|保存成功"});

        QJsonObject stored = after_expected.value(name).toObject();
        stored.insert(page->columns.at(labels.indexOf(editor.at(0).toString())).column,
                      editor.at(1));
        stored.insert(page->columns.at(detail_column).column, detail.at(1));
        after_expected.insert(name, stored);
    }
    // Nothing but the edited fields changed in the stored rows, hidden columns included.
    const QStringList changed = differences(
        python_json(DUMP_TABLE, {env->db_path(), entry.table}).object(), after_expected);
    QVERIFY2(changed.isEmpty(), qPrintable(changed.join(QLatin1Char('\n'))));

    const QString out = env->root() + QStringLiteral("/out.") + (csv ? "csv" : "xlsx");
    const ExportResult exported = export_register(info, out);
    QVERIFY2(exported.ok, qPrintable(exported.error));
    QVERIFY2(exported.cut_cells.isEmpty(), qPrintable(exported.cut_cells.join('\n')));
    const QJsonArray rows = python_json(READ_EXPORT, {out}).array();
    QCOMPARE(rows.size(), records.size() + 1);
    QStringList header;
    for (const QJsonValue& cell : rows.first().toArray()) header << cell.toString();
    QCOMPARE(header, labels);
    for (int r = 1; r < rows.size(); ++r) {
        QStringList texts;
        for (const QJsonValue& cell : rows.at(r).toArray()) texts << cell.toString();
        while (texts.size() < labels.size()) texts << QString();
        QCOMPARE(texts, expected.value(texts.first()));
    }
}

QTEST_MAIN(TestClerkRoundTrip)
#include "tst_clerk_round_trip.moc"
