/*
 * Holds the words that connect templates to register fields. FieldMap is an ordered list of
 * (system field, column key) pairs searched linearly. The alias tables are built once from
 * comma-separated literals. header_cell_field and find_sheet_header locate a spreadsheet's header
 * row and name column. word_cell_field matches a Word label cell to a FieldMap's field in four
 * widening steps. The person-name tests keep totals, signatures and page furniture out of person
 * lists.
 */
#include "documents/template_fill_fields.h"

#include <QRegularExpression>

// A linear, case-sensitive scan. For a field listed twice, the first entry wins.
QString FieldMap::column_for(const QString& field) const {
    for (const auto& [f, column] : m_entries)
        if (f == field) return column;
    return {};
}

// Ignores letter case, so "IDCARD" finds 身份证号 in the resident map. The first matching entry wins.
QString FieldMap::field_for_column(const QString& key) const {
    for (const auto& [f, column] : m_entries)
        if (column.compare(key, Qt::CaseInsensitive) == 0) return f;
    return {};
}

QStringList FieldMap::fields() const {
    QStringList out;
    for (const auto& entry : m_entries) out << entry.first;
    return out;
}

QStringList FieldMap::columns() const {
    QStringList out;
    for (const auto& entry : m_entries) out << entry.second;
    return out;
}

namespace {
// Splits on exactly ", " (comma and space). A list written with a bare comma would stay one alias.
// Entry and alias order are kept, and the lookups rely on that order.
QList<FieldAliases> split_table(std::initializer_list<std::pair<const char*, const char*>> raw) {
    QList<FieldAliases> out;
    for (const auto& [field, aliases] : raw)
        out.append({QString::fromUtf8(field),
                    QString::fromUtf8(aliases).split(QStringLiteral(", "))});
    return out;
}

// The names shared by the header table and the dictionary: who receives the money in a list.
#define NAME_ALIASES                                                                         \
    "用户名, 人员, 户主, 单位或姓名, 单位及姓名, 单位/姓名, 姓名或单位, 领款人, 收款人, " \
    "报账人, 拨款对象, 发放对象, 受益人, 领款人姓名, 收款人姓名"
}  // namespace

// Each entry lists its own field among its aliases, so an exact title is found by the same loop.
// Because header_cell_field returns on the first hit, the entry order decides between overlapping
// aliases.
const QList<FieldAliases>& header_alias_table() {
    static const QList<FieldAliases> table = split_table({
        {"姓名", "姓名, 名字, 人员姓名, 户主姓名, 学生姓名, 村民姓名, " NAME_ALIASES},
        {"身份证号", "身份证号, 身份证, 证件号码, 身份证号码, 证件号, 身份号"},
        {"银行卡号", "银行卡号, 银行账户, 账号, 卡号, 银行卡, 银行账号, 账户号码, 银行帐号, 帐号, "
                     "储蓄账号, 一卡通, 社保卡号"},
        {"开户行", "开户行, 开户银行, 银行, 开户网点, 开户名称, 开户行行名"},
        {"联系电话", "联系电话, 电话, 手机号, 手机号码, 联系方式, 手机, 监护人电话"},
        {"性别", "性别, 男女"},
        {"门牌号", "门牌号, 住址, 地址, 家庭住址, 居住地址, 现居住地"},
        {"出生年月", "出生年月, 出生日期, 生日, 年龄, 出生年月日"},
        {"与户主关系", "与户主关系, 关系, 户主关系, 本人关系"},
        {"家庭人数", "家庭人数, 人数, 人口数, 家庭人口数"},
        {"网格员", "网格员, 网格管理员, 包村干部, 包片干部"},
        {"民族", "民族, 种族"},
        {"文化程度", "文化程度, 学历, 文化, 文化水平"},
        {"职业", "职业, 工作, 工作单位"},
        {"婚姻状况", "婚姻状况, 婚姻, 婚否"},
        {"政治面貌", "政治面貌, 政治面目, 党派"},
        {"学号", "学号, 学生编号, 学籍号"},
        {"学校名称", "学校名称, 学校, 就读学校, 所在学校"},
        {"监护人", "监护人, 监护人姓名, 家长, 法定监护人"},
        {"工作单位", "工作单位, 单位, 所在单位"},
        {"月收入", "月收入, 收入, 月工资, 工资收入"},
        {"低保金额", "低保金额, 低保金, 保障金额, 补助金额"},
        {"残疾等级", "残疾等级, 残疾级别, 等级"},
        {"入党时间", "入党时间, 入党日期, 入党年月"},
        {"入伍时间", "入伍时间, 入伍日期, 入伍年月, 参军时间"},
        {"退伍时间", "退伍时间, 退伍日期, 退伍年月, 退役时间"},
        {"脱贫时间", "脱贫时间, 脱贫日期, 脱贫年月"},
        {"监测类型", "监测类型, 监测类别, 风险类型"},
        {"报销内容", "报销内容, 报销项目, 支出内容, 支出项目"},
        {"金额", "金额, 报销金额, 支出金额, 拨款金额"},
        {"备注", "备注, 说明, 附注"},
        {"序号", "序号, 编号, No, no"},
    });
    return table;
}

// Unlike the header table, most entries here do not list the field itself among their aliases. The
// first 11 entries, 姓名 through 银行卡号, also become word_field_aliases, so reordering them changes
// Word matching.
const QList<FieldAliases>& field_alias_dictionary() {
    static const QList<FieldAliases> table = split_table({
        {"姓名", "名字, name, 人员姓名, 户主姓名, 学生姓名, 村民姓名, " NAME_ALIASES},
        {"身份证号", "身份证, idcard, id_card, 证件号码, 身份证号码, 户主身份证, 学生身份证, "
                     "证件号, 身份号"},
        {"性别", "gender, sex, 男女"},
        {"出生年月", "出生日期, birth, birth_date, 出生, 生日, 年龄, 出生年月日"},
        {"联系电话", "电话, phone, 手机号, 手机号码, 联系方式, 户联系电话, 监护人电话, "
                     "监护人联系电话, 手机, 联系电话"},
        {"门牌号", "住址, 地址, 家庭住址, house_no, address, 现居住地, 现居地, 户籍地址, "
                   "居住地址, 家庭地址"},
        {"与户主关系", "关系, relation, 与户主关系, 户主关系, 本人关系"},
        {"家庭人数", "人数, family_count, 家庭人口数, 享受人数, 人口数, 家庭人口"},
        {"网格员", "grid_worker, 网格, 网格管理员, 包村干部, 包片干部"},
        {"开户行", "开户银行, 银行, 开户网点, bank_name, 开户名称, 开户行行名"},
        {"银行卡号", "银行账户, 账号, 卡号, bank_card, 银行卡, 银行账号, 账户号码, 银行帐号, "
                     "帐号, 储蓄账号, 一卡通, 社保卡号"},
        {"年龄", "age, 岁数"},
        {"民族", "nation, ethnicity, 种族"},
        {"文化程度", "学历, 文化, education, 文化水平"},
        {"职业", "工作, occupation, 职业类别"},
        {"婚姻状况", "婚姻, 婚否, marital"},
        {"政治面貌", "政治面目, 党派, politics"},
        {"退役军人", "退伍军人, 退役, 退伍, 退役军人"},
        {"残疾等级", "残疾级别, 残疾证等级, 等级"},
        {"低保金额", "低保金, 保障金额, 补助金额"},
        {"入党时间", "入党日期, 入党年月"},
        {"入伍时间", "入伍日期, 入伍年月, 参军时间"},
        {"退伍时间", "退伍日期, 退伍年月, 退役时间"},
        {"学号", "学生编号, 学籍号, student_id"},
        {"学校名称", "学校, 就读学校, 所在学校"},
        {"年级", "班级, 年级班级"},
        {"监护人", "监护人姓名, 家长, 法定监护人"},
        {"监护人电话", "家长电话, 监护人手机, 家长手机"},
        {"工作单位", "单位, 所在单位, 工作地点"},
        {"月收入", "收入, 月工资, 工资收入"},
        {"脱贫时间", "脱贫日期, 脱贫年月"},
        {"监测类型", "监测类别, 风险类型"},
        {"风险消除时间", "消除时间, 风险消除日期"},
        {"报销内容", "报销项目, 支出内容, 支出项目"},
        {"金额", "报销金额, 支出金额, 拨款金额"},
        {"备注", "说明, 附注"},
        {"序号", "编号, No, no"},
    });
    return table;
}
#undef NAME_ALIASES

// Built once from the dictionary's first 11 entries. 联系电话 is removed from that entry's own
// aliases, and 所属组 is added for the village group.
const QList<FieldAliases>& word_field_aliases() {
    static const QList<FieldAliases> table = [] {
        QList<FieldAliases> out = field_alias_dictionary().mid(0, 11);
        for (FieldAliases& entry : out)
            if (entry.field == QStringLiteral("联系电话"))
                entry.aliases.removeAll(QStringLiteral("联系电话"));
        out.append({QStringLiteral("所属组"),
                    {QStringLiteral("组别"), QStringLiteral("村组"), QStringLiteral("所在组"),
                     QStringLiteral("group_name")}});
        return out;
    }();
    return table;
}

// Exact and containment tests run alias by alias, and the first entry with any hit wins. A
// containment hit in an earlier entry therefore beats an exact hit in a later one. "电话号" (3
// characters) contains the alias "电话" and gives 联系电话.
QString header_cell_field(const QString& text) {
    if (text.isEmpty()) return {};
    const bool short_text = text.size() <= 8;
    for (const FieldAliases& entry : header_alias_table())
        for (const QString& alias : entry.aliases) {
            if (text == alias) return entry.field;
            // The containment test applies only to texts of at most 8 characters and to aliases of
            // at least 2. This keeps a long sentence in a cell from matching by chance.
            if (short_text && alias.size() >= 2 && (alias.contains(text) || text.contains(alias)))
                return entry.field;
        }
    return {};
}

// Four steps, each tried only when the last found nothing: the map's own field; an exact alias of
// a field the map has; the longest field of 3 or more characters that the text contains; the
// longest such alias. With the resident map, "申请人身份证号码" fails the first two steps. The third step
// finds 身份证号 inside it.
QString word_cell_field(const QString& text, const FieldMap& field_map) {
    const QString h = text.trimmed();
    if (h.isEmpty()) return {};
    if (field_map.has_field(h)) return h;
    for (const FieldAliases& entry : word_field_aliases())
        if (field_map.has_field(entry.field) && entry.aliases.contains(h)) return entry.field;
    QString best;
    for (const QString& field : field_map.fields())
        if (field.size() >= 3 && field.size() > best.size() && h.contains(field)) best = field;
    if (!best.isEmpty()) return best;
    int best_size = 0;
    for (const FieldAliases& entry : word_field_aliases()) {
        if (!field_map.has_field(entry.field)) continue;
        for (const QString& alias : entry.aliases)
            if (alias.size() >= 3 && alias.size() > best_size && h.contains(alias)) {
                best = entry.field;
                best_size = int(alias.size());
            }
    }
    return best;
}

// The order here is the quick fill's order.
const FieldMap& resident_fill_field_map() {
    static const FieldMap map = {
        {QStringLiteral("姓名"), QStringLiteral("name")},
        {QStringLiteral("身份证号"), QStringLiteral("idcard")},
        {QStringLiteral("性别"), QStringLiteral("gender")},
        {QStringLiteral("出生年月"), QStringLiteral("birth_date")},
        {QStringLiteral("联系电话"), QStringLiteral("phone")},
        {QStringLiteral("门牌号"), QStringLiteral("house_no")},
        {QStringLiteral("与户主关系"), QStringLiteral("relation")},
        {QStringLiteral("家庭人数"), QStringLiteral("family_count")},
        {QStringLiteral("网格员"), QStringLiteral("grid_worker")},
        {QStringLiteral("开户行"), QStringLiteral("bank_name")},
        {QStringLiteral("银行卡号"), QStringLiteral("bank_card")},
        {QStringLiteral("年龄"), QStringLiteral("age")},
        {QStringLiteral("所属组"), QStringLiteral("group_name")},
    };
    return map;
}

namespace {
// Two to six characters, all in U+4E00–U+9FA5. Any space, digit, Latin letter or punctuation fails
// the whole text.
bool is_cjk_name(const QString& name) {
    static const QRegularExpression pattern(QStringLiteral("^[\\x{4e00}-\\x{9fa5}]{2,6}$"));
    return pattern.match(name).hasMatch();
}

bool contains_any(const QString& text, const QStringList& words) {
    for (const QString& word : words)
        if (text.contains(word)) return true;
    return false;
}

// Lines of totals and signatures that sit in the name column of a person list.
const QStringList& word_list_furniture() {
    // Split on single spaces. The words are matched by containment, so a text holding any of them
    // anywhere is rejected.
    static const QStringList words = QString::fromUtf8(
        "合计 总计 小计 累计 负责人 签字 审核 审批 备注 说明 单位 部门").split(QLatin1Char(' '));
    return words;
}
}  // namespace

// Adds page and signature words to the shared list. Single characters such as 共 and 页 reject any
// text that contains them.
bool is_sheet_person_name(const QString& name) {
    static const QStringList words =
        word_list_furniture() +
        QString::fromUtf8("制表 复核 批准 盖章 日期 时间 编号 序号 页码 共 页 村主要 村支书 村主任 "
                          "会计 出纳 经办人 证明人 见证人")
            .split(QLatin1Char(' '));
    return is_cjk_name(name) && !contains_any(name, words);
}

bool is_word_person_name(const QString& name) {
    // Colons ("姓名：") never pass the CJK-only test, so the shorter list is all it needs.
    return is_cjk_name(name) && !contains_any(name, word_list_furniture());
}

// Only the first 10 rows are searched, and each cell is trimmed before matching. name_column is
// overwritten on every 姓名 hit, so the last such cell in the row is kept.
SheetHeader find_sheet_header(const QList<QStringList>& rows) {
    const QString name_field = QStringLiteral("姓名");
    for (int r = 0; r < std::min(int(rows.size()), 10); ++r) {
        QStringList fields;
        int name_column = -1;
        for (int c = 0; c < rows[r].size(); ++c) {
            const QString field = header_cell_field(rows[r][c].trimmed());
            if (field.isEmpty()) continue;
            if (field == name_field) name_column = c;
            // Fields are counted once each, so a row of two 姓名 cells has one distinct field and
            // does not qualify.
            if (!fields.contains(field)) fields << field;
        }
        // A row "序号 | 姓名 | 身份证号" has three distinct fields including 姓名, so it returns this row
        // with name column 1.
        if (name_column >= 0 && fields.size() >= 2) return {r, name_column};
    }
    // The default SheetHeader gives -1 for both row and column.
    return {};
}
