// The rules of template filling that need no file: which header cell stands for which field,
// where a list's header row is, how template titles and Word labels match a register's fields,
// what counts as a person's name, and the registers offered.
#include "documents/template_filler.h"

#include <QtTest>

namespace {
// Returns the field map of the register whose table is resident; qFatal ends the whole run if
// there is none.
FieldMap resident_register() {
    for (const FillRegister& r : get_module_list())
        if (r.table == QStringLiteral("resident")) return r.field_map;
    qFatal("no resident register");
}
}  // namespace

class TestTemplateFillRules : public QObject {
    Q_OBJECT
private slots:
    void header_cells_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("field");
        // Texts of up to 8 characters map to a field when they contain an alias or, like 人, lie
        // inside one; longer texts get no field even when they contain an alias.
        QTest::newRow("one character inside an alias") << "人" << "姓名";
        QTest::newRow("alias of the name") << "领款人姓名" << "姓名";
        // The text holds 户主, an alias of the name, and 身份证号; the name field is checked first, so
        // it wins.
        QTest::newRow("short text containing an alias") << "户主身份证号" << "姓名";
        QTest::newRow("earlier field wins") << "银行卡" << "银行卡号";
        // This text has 9 characters, over the limit.
        QTest::newRow("over 8 characters, contains an alias") << "家庭住址及门牌号码" << "";
        QTest::newRow("over 8 characters, equal to nothing") << "领款人姓名（签字确认）" << "";
        QTest::newRow("Latin alias") << "No" << "序号";
        QTest::newRow("unknown") << "补贴标准" << "";
    }
    void header_cells() {
        QFETCH(QString, text);
        QFETCH(QString, field);
        QCOMPARE(header_cell_field(text), field);
    }

    void header_rows_data() {
        // Each row gives the sheet's first rows as cell texts, plus the expected header row and
        // name column, both 0-based, or -1 and -1 when none is found.
        QTest::addColumn<QList<QStringList>>("rows");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("name_column");
        const QStringList header{"序号", "姓名", "身份证号", "户主姓名"};
        QList<QStringList> below_ten(10, QStringList{"说明"});
        // Both 姓名 and 户主姓名 are name cells; the later one, column 3, is taken.
        QTest::newRow("first row, last name cell wins") << QList<QStringList>{header} << 0 << 3;
        QTest::newRow("below a title and a unit line")
            << QList<QStringList>{{"2026年度发放名单"}, {"填报单位：禾村"}, header} << 2 << 3;
        // Row 0 holds the name and a text mapped to no field, so it is no header; row 1, once
        // trimmed, holds the name and a second known field, so it is.
        QTest::newRow("name alone is no header")
            << QList<QStringList>{{"姓名", "补贴"}, {" 姓名 ", " 电话 "}} << 1 << 0;
        // 姓名 and 户主 both map to the name field, so this row counts one field and is no header.
        QTest::newRow("two cells of one field are one field")
            << QList<QStringList>{{"姓名", "户主"}} << -1 << -1;
        // The scan covers the first ten rows: a header at index 9 is found, one at index 10 is
        // not.
        QTest::newRow("on row 10") << below_ten.mid(0, 9) + QList<QStringList>{header} << 9 << 3;
        QTest::newRow("on row 11") << below_ten + QList<QStringList>{header} << -1 << -1;
    }
    void header_rows() {
        QFETCH(QList<QStringList>, rows);
        QFETCH(int, row);
        QFETCH(int, name_column);
        const SheetHeader header = find_sheet_header(rows);
        QCOMPARE(header.row, row);
        QCOMPARE(header.name_column, name_column);
    }

    // The six rules in order, on the resident register and on the party members' register.
    void match_fields_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("template_field");
        QTest::addColumn<QString>("field");
        // Each row names a register table, one template title and the field it should map to; an
        // empty field means the title stays unmapped.
        QTest::newRow("1 system field") << "resident" << "身份证号" << "身份证号";
        QTest::newRow("1 system field with blanks around") << "resident" << " 性别 " << "性别";
        QTest::newRow("2 column key, any case") << "resident" << "IDCARD" << "身份证号";
        QTest::newRow("3 alias, any case") << "resident" << "ADDRESS" << "门牌号";
        QTest::newRow("3 alias of a field the register lacks") << "resident" << "民族" << "";
        QTest::newRow("4 system field inside the title") << "resident" << "本人身份证号（必填）" << "身份证号";
        QTest::newRow("5 alias inside the title") << "resident" << "户联系方式" << "联系电话";
        // The title holds aliases of two fields; the field with the longer alias wins.
        QTest::newRow("5 longest alias wins") << "resident" << "家庭人口数居住地址" << "家庭人数";
        // Both aliases found are the same length, so the entry listed first wins.
        QTest::newRow("5 tie goes to the earlier entry") << "resident" << "开户网点账户号码" << "开户行";
        QTest::newRow("6 unmatched") << "resident" << "补贴金额" << "";
        QTest::newRow("other register: alias") << "party_member" << "种族" << "民族";
        QTest::newRow("other register: column key") << "party_member" << "nation" << "民族";
    }
    void match_fields() {
        QFETCH(QString, table);
        QFETCH(QString, template_field);
        QFETCH(QString, field);
        for (const FillRegister& r : get_module_list())
            if (r.table == table) {
                // The global function is called with :: because this test slot has the same name
                // and would hide it.
                const FieldMapping mapping = ::match_fields({template_field}, r.columns, r.field_map);
                // The result keeps the title as its key even when unmatched, then with an empty
                // field.
                QCOMPARE(mapping, (FieldMapping{{template_field, field}}));
                return;
            }
        // Reached only when no register has the table.
        QFAIL("register missing");
    }

    // On the resident register's field map, or on the chat's quick map (which has 所属组).
    void word_labels_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("quick_map");
        QTest::addColumn<QString>("field");
        // Text is trimmed before matching, and blanks alone give no field.
        QTest::newRow("label") << " 姓名 " << false << "姓名";
        QTest::newRow("alias") << "家庭住址" << false << "门牌号";
        QTest::newRow("label inside") << "申请人身份证号" << false << "身份证号";
        QTest::newRow("longest alias inside") << "申请人手机号码" << false << "联系电话";
        // A two-character label inside a longer text gives no field, while the four-character 身份证号
        // inside one does.
        QTest::newRow("short label inside counts not") << "本人姓名" << false << "";
        // 所在组 matches only in the quick map, which holds 所属组; the resident register's map has no
        // such field.
        QTest::newRow("field outside the map") << "所在组" << false << "";
        QTest::newRow("field of the quick map") << "所在组" << true << "所属组";
        QTest::newRow("empty") << "  " << false << "";
    }
    void word_labels() {
        QFETCH(QString, text);
        QFETCH(bool, quick_map);
        QFETCH(QString, field);
        QCOMPARE(word_cell_field(text, quick_map ? resident_fill_field_map() : resident_register()),
                 field);
    }

    void person_names_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("sheet");
        QTest::addColumn<bool>("word");
        // Names of 2 to 6 characters pass both rules; 1 or 7 characters, Latin letters, total
        // lines and texts with a colon pass neither.
        QTest::newRow("two characters") << "张三" << true << true;
        QTest::newRow("six characters") << "欧阳娜娜娜娜" << true << true;
        QTest::newRow("seven characters") << "欧阳娜娜娜娜娜" << false << false;
        QTest::newRow("one character") << "张" << false << false;
        QTest::newRow("Latin letters") << "Tom" << false << false;
        QTest::newRow("total line") << "合计" << false << false;
        QTest::newRow("with a colon") << "制表人：" << false << false;
        // Date and page lines are refused only by the sheet rule; the Word rule accepts them as
        // names.
        QTest::newRow("date line: sheet only") << "填表日期" << false << true;
        QTest::newRow("page: sheet only") << "共页" << false << true;
    }
    void person_names() {
        QFETCH(QString, name);
        QFETCH(bool, sheet);
        QFETCH(bool, word);
        QCOMPARE(is_sheet_person_name(name), sheet);
        QCOMPARE(is_word_person_name(name), word);
    }

    // One entry per table, the first module of a table naming it.
    void module_list() {
        const QList<FillRegister> list = get_module_list();
        QStringList tables;
        for (const FillRegister& r : list) tables << r.table;
        // removeDuplicates returns how many entries it dropped, so 0 means each table appears
        // once.
        QCOMPARE(tables.removeDuplicates(), 0);
        QCOMPARE(list.first().display_name, QStringLiteral("居民管理 - 居民信息"));
        QCOMPARE(list.first().field_map.column_for(QStringLiteral("银行卡号")), QStringLiteral("bank_card"));
        // The first entry's columns are exactly the fields of its field map.
        QCOMPARE(list.first().columns, list.first().field_map.fields());
    }
};

QTEST_GUILESS_MAIN(TestTemplateFillRules)
#include "tst_template_fill_rules.moc"
