/*
 * Holds the register definitions as static UTF-8 tables and turns them once, during static
 * initialisation, into MODULES, a list of ModuleEntry values with Qt strings and an icon each. The
 * lookups then scan MODULES linearly by module name, label or table, and the table-level helpers
 * merge modules that share a table, as resident is shared by 居民信息 and 妇女管理. RAW_MODULES order is
 * kept throughout, so every list returned here follows registry order.
 */
#include "core/module_registry.h"

#include <cstring>
#include <utility>

namespace {
// One label-to-column pair as UTF-8 literals, turned into a ModuleColumn by build_registry.
struct RawColumn {
    const char* label;
    const char* column;
};
// One register as written in RAW_MODULES: category, module name, table, and its label/column pairs
// in display order; modules differ in column count, hence the braced list.
struct RawModule {
    const char* category;
    const char* name;
    const char* table;
    std::initializer_list<RawColumn> columns;
};

// The registry in its fixed order: sidebar groups form by first occurrence of a category.
// clang-format off
const RawModule RAW_MODULES[] = {
    {"居民管理", "居民信息", "resident", {{"姓名", "name"}, {"身份证号", "idcard"}, {"性别", "gender"}, {"出生年月", "birth_date"}, {"联系电话", "phone"}, {"门牌号", "house_no"}, {"与户主关系", "relation"}, {"家庭人数", "family_count"}, {"网格员", "grid_worker"}, {"所属村组", "group_id"}, {"开户行", "bank_name"}, {"银行卡号", "bank_card"}}},
    {"居民管理", "村组管理", "village_groups", {{"组名", "group_name"}, {"组长", "leader"}, {"联系电话", "phone"}, {"备注", "remark"}, {"创建时间", "created_at"}}},
    {"居民管理", "居户档案", "household", {{"户主", "head_name"}, {"家庭人数", "family_count"}, {"门牌号", "house_no"}, {"联系电话", "phone"}, {"户籍地址", "address"}}},
    {"居民管理", "迁出子女", "moved_out_children", {{"姓名", "name"}, {"性别", "gender"}, {"联系电话", "phone"}, {"现住址", "current_address"}, {"关联户主", "household_name"}, {"与户主关系", "relation"}}},
    {"居民管理", "家庭关系", "family_relations", {{"户主1", "household_name_1"}, {"关系类型", "relation_type"}, {"户主2", "household_name_2"}, {"备注", "description"}}},
    {"妇联计生", "学生管理", "student", {{"姓名", "name"}, {"身份证号", "id_card"}, {"性别", "gender"}, {"出生年月", "birth_date"}, {"就读阶段", "study_stage"}, {"就读学校", "school"}, {"联系电话", "phone"}, {"监护人", "guardian"}, {"监护人电话", "guardian_phone"}}},
    {"妇联计生", "妇女管理", "resident", {{"姓名", "name"}, {"身份证号", "idcard"}, {"性别", "gender"}, {"出生年月", "birth_date"}, {"联系电话", "phone"}, {"门牌号", "house_no"}, {"与户主关系", "relation"}, {"家庭人数", "family_count"}, {"网格员", "grid_worker"}}},
    {"妇联计生", "儿童管理", "children", {{"姓名", "name"}, {"身份证号", "idcard"}, {"性别", "gender"}, {"出生年月", "birth_date"}, {"监护人", "guardian"}, {"监护人联系电话", "guardian_phone"}, {"门牌号", "house_no"}}},
    {"党建管理", "党员管理", "party_member", {{"姓名", "name"}, {"身份证号", "idcard"}, {"性别", "gender"}, {"年龄", "age"}, {"出生日期", "birth"}, {"民族", "nation"}, {"入党日期", "join_date"}, {"转正日期", "regular_date"}, {"人员类别", "category"}, {"手机号码", "phone"}, {"现居住地", "address"}}},
    {"党建管理", "发展对象管理", "development_targets", {{"姓名", "name"}, {"身份证号", "id_card"}, {"性别", "gender"}, {"年龄", "age"}, {"出生日期", "birth_date"}, {"民族", "ethnicity"}, {"发展时间", "development_date"}, {"人员类别", "person_category"}, {"手机号", "phone"}, {"现居地", "current_address"}}},
    {"党建管理", "两委干部", "two_committee", {{"姓名", "name"}, {"政治面貌", "political"}, {"学历", "education"}, {"毕业院校", "school"}, {"身份证号", "idcard"}, {"联系方式", "phone"}, {"当选时间", "elect_date"}}},
    {"党建管理", "村民代表", "villager_rep", {{"姓名", "name"}, {"性别", "gender"}, {"年龄", "age"}, {"文化程度", "education"}, {"政治面貌", "political"}, {"身份证号", "idcard"}, {"联系方式", "phone"}}},
    {"党建管理", "值班安排", "duty_schedule", {{"值班时间", "duty_time"}, {"值班人员", "duty_person"}, {"职务", "position"}, {"联系电话", "phone"}}},
    {"民政管理", "低保户", "low_income", {{"姓名", "name"}, {"身份证号", "idcard"}, {"家庭住址", "address"}, {"等级", "level"}, {"月发放金额", "amount"}, {"享受人数", "person_count"}, {"联系电话", "phone"}, {"批准时间", "approve_date"}, {"领取证编号", "cert_no"}, {"赡养抚养扶养人", "supporters"}}},
    {"民政管理", "特困供养户", "special_support", {{"户主姓名", "name"}, {"身份证号", "idcard"}, {"发放金额", "amount"}, {"供养方式", "support_type"}, {"照料人", "caretaker"}, {"赡养抚养扶养人", "supporters"}}},
    {"民政管理", "残疾人", "disabled", {{"姓名", "name"}, {"身份证号", "idcard"}, {"残疾类别", "dis_type"}, {"残疾等级", "dis_level"}, {"手机号", "phone"}, {"残疾证号", "dis_no"}, {"持证状态", "status"}, {"备注", "remark"}, {"赡养抚养扶养人", "supporters"}}},
    {"民政管理", "高龄老人", "elderly", {{"姓名", "name"}, {"性别", "gender"}, {"身份证号", "idcard"}, {"年龄", "age"}, {"联系电话", "phone"}, {"赡养抚养扶养人", "supporters"}}},
    {"乡村振兴", "脱贫户", "poverty_alleviation", {{"姓名", "name"}, {"证件号码", "idcard"}, {"家庭人口数", "family_count"}, {"与户主关系", "relation"}, {"户联系电话", "phone"}, {"赡养抚养扶养人", "supporters"}}},
    {"乡村振兴", "监测户", "monitor_household", {{"姓名", "name"}, {"身份证号", "idcard"}, {"家庭人口数", "family_count"}, {"联系电话", "phone"}, {"监测类型", "monitor_type"}, {"赡养抚养扶养人", "supporters"}}},
    {"乡村振兴", "雨露计划", "yulu_plan", {{"户主姓名", "householder"}, {"户主身份证", "h_idcard"}, {"学生姓名", "student"}, {"学生身份证", "s_idcard"}, {"就读学校", "school"}, {"入学时间", "enroll_date"}, {"一卡通卡号", "card_no"}, {"开户银行", "bank"}, {"联系电话", "phone"}}},
    {"乡村振兴", "公益岗", "public_welfare", {{"姓名", "name"}, {"身份证号", "idcard"}, {"年龄", "age"}, {"家庭人口数", "family_count"}, {"公益岗位名称", "post_name"}, {"月补助标准", "monthly_subsidy"}, {"年补助金额", "yearly_subsidy"}, {"备注", "remark"}}},
    {"民政管理", "临时救助", "temporary_assistance", {{"姓名", "name"}, {"性别", "gender"}, {"身份证号", "idcard"}, {"年龄", "age"}, {"联系方式", "phone"}, {"赡养抚养扶养人", "supporters"}}},
    {"乡村振兴", "就业务工", "employment", {{"姓名", "name"}, {"身份证号", "idcard"}, {"家庭住址", "address"}, {"联系电话", "phone"}}},
    {"乡村振兴", "特色产业", "special_industry", {{"产业名称", "industry_name"}, {"负责人", "leader"}, {"地址", "address"}, {"联系方式", "phone"}}},
    {"养老服务", "养老金发放", "pension", {{"姓名", "name"}, {"身份证号", "idcard"}, {"发放类别", "pay_type"}, {"银行", "bank"}, {"银行账号", "bank_account"}, {"支付金额", "amount"}, {"支付标记", "pay_flag"}}},
    {"养老服务", "死亡月报", "death_report", {{"姓名", "name"}, {"身份证号", "idcard"}, {"性别", "gender"}, {"电话", "phone"}, {"人员类别", "category"}, {"死亡时间", "death_date"}}},
    {"养老服务", "养老注销", "elderly_cancellation", {{"姓名", "name"}, {"身份证号", "idcard"}, {"性别", "gender"}, {"电话", "phone"}, {"人员类别", "category"}}},
    {"农业农村", "安全住房", "safe_housing", {{"户主姓名", "name"}, {"身份证号", "idcard"}, {"房屋地址", "address"}, {"房屋结构", "structure"}, {"建造时间", "build_time"}, {"住房等级", "level"}, {"备注", "remark"}}},
    {"农业农村", "宅基地", "homestead", {{"户主姓名", "name"}, {"身份证号", "idcard"}, {"宅基地位置", "location"}, {"面积", "area"}, {"建造时间", "build_time"}, {"用途", "usage"}, {"备注", "remark"}}},
    {"农业农村", "二轮土地延包", "land_contract", {{"包产姓名", "name"}, {"身份证号", "idcard"}, {"面积", "area"}, {"备注", "remark"}}},
    {"军人事务", "退役军人", "veteran", {{"姓名", "name"}, {"性别", "gender"}, {"年龄", "age"}, {"身份证号", "idcard"}, {"联系方式", "phone"}, {"参军时间", "in_time"}, {"退伍时间", "out_time"}, {"服役部队", "army"}}},
    {"军人事务", "现役军人", "active_soldier", {{"姓名", "name"}, {"性别", "gender"}, {"年龄", "age"}, {"身份证号", "idcard"}, {"联系方式", "phone"}, {"参军时间", "in_time"}, {"服役部队", "army"}}},
    {"军人事务", "应征入伍", "military_enlistment", {{"姓名", "name"}, {"性别", "gender"}, {"年龄", "age"}, {"身份证号", "idcard"}, {"联系方式", "phone"}}},
    {"三资管理", "资产登记", "fixed_asset", {{"资产名称", "asset_name"}, {"类别", "asset_type"}, {"构建时间", "build_time"}, {"坐落位置", "location"}, {"规格型号", "spec"}, {"使用情况", "status"}, {"数量", "quantity"}, {"备注", "remark"}}},
    {"三资管理", "资源台账", "resource", {{"资源名称", "res_name"}, {"类别", "res_type"}, {"位置", "location"}, {"面积/数量", "area"}, {"用途", "usage"}, {"状态", "status"}, {"备注", "remark"}}},
    {"三资管理", "资金账户", "fund", {{"账户名称", "account_name"}, {"开户行", "bank"}, {"账号", "account_no"}, {"账户金额", "amount"}, {"备注", "remark"}}},
    {"三资管理", "经济合同", "contract", {{"合同名称", "contract_name"}, {"甲方", "party_a"}, {"乙方", "party_b"}, {"签订时间", "sign_date"}, {"开始日期", "start_date"}, {"结束日期", "end_date"}, {"年租金", "year_rent"}, {"合同总金额", "total_amount"}, {"支付方式", "pay_type"}}},
    {"三资管理", "财务报表", "financial_records", {{"日期", "record_date"}, {"类别", "category"}, {"项目名称", "item_name"}, {"金额", "amount"}, {"经办人", "handler"}, {"备注", "remark"}}},
    {"三资管理", "报账单", "village_report", {{"报账单日期", "report_date"}, {"标题", "title"}, {"收入合计", "income_total"}, {"支出合计", "expense_total"}, {"银行存款余额", "bank_balance"}, {"审核会计", "auditor"}, {"村报帐员", "reporter"}, {"出纳会计", "cashier"}}},
    {"综合治理", "矛盾调解", "dispute", {{"当事人", "party"}, {"纠纷类型", "dispute_type"}, {"发生时间", "happen_time"}, {"调解人", "mediator"}, {"调解结果", "result"}, {"状态", "status"}}},
    {"综合治理", "待办提醒", "todo_list", {{"标题", "title"}, {"内容", "content"}, {"截止时间", "end_time"}, {"状态", "status"}, {"优先级", "level"}}},
};

// Modules with an icon of their own; the others show the pin.
const std::pair<const char*, const char*> MODULE_ICONS[] = {
    {"居民信息", "👤"}, {"居户档案", "🏠"}, {"学生管理", "🎓"}, {"高龄老人", "👴"},
    {"死亡月报", "📋"}, {"党员管理", "🚩"}, {"低保户", "🏷️"}, {"残疾人", "♿"},
    {"特困供养户", "🤝"}, {"监测户", "📊"}, {"养老金发放", "💰"}, {"资产登记", "🏢"},
    {"资源台账", "📁"}, {"资金账户", "💳"}, {"经济合同", "📄"}, {"报账单", "📋"},
    {"退役军人", "🎖️"}, {"现役军人", "🪖"}, {"矛盾调解", "⚖️"}, {"待办提醒", "⏰"},
    {"安全住房", "🏠"}, {"宅基地", "🏡"},
};
// clang-format on
const char DEFAULT_MODULE_ICON[] = "📌";

// Linear strcmp search of MODULE_ICONS by module name, not table: 居民信息 gets its own icon while
// 妇女管理, on the same table but absent from MODULE_ICONS, shows the pin, as does 村组管理.
QString icon_for(const char* name) {
    for (const auto& [module, icon] : MODULE_ICONS)
        if (std::strcmp(module, name) == 0) return QString::fromUtf8(icon);
    return QString::fromUtf8(DEFAULT_MODULE_ICON);
}

// Each module is converted field by field from UTF-8, and the columns are pushed in written order,
// which becomes the display order.
QList<ModuleEntry> build_registry() {
    QList<ModuleEntry> modules;
    for (const RawModule& raw : RAW_MODULES) {
        ModuleEntry entry;
        entry.category = QString::fromUtf8(raw.category);
        entry.name = QString::fromUtf8(raw.name);
        entry.table = QString::fromUtf8(raw.table);
        entry.icon = icon_for(raw.name);
        for (const RawColumn& column : raw.columns)
            entry.columns.push_back(
                {QString::fromUtf8(column.label), QString::fromUtf8(column.column)});
        modules.push_back(std::move(entry));
    }
    return modules;
}
}  // namespace

// Filled during this file's static initialisation; code in other files that reads MODULES from its
// own static initialisers may find it empty, since initialisation order across files is
// unspecified.
const QList<ModuleEntry> MODULES = build_registry();

// labels and column_names return parallel lists: index i of one names the same column pair as
// index i of the other.
QStringList ModuleEntry::labels() const {
    QStringList result;
    for (const ModuleColumn& column : columns) result << column.label;
    return result;
}

QStringList ModuleEntry::column_names() const {
    QStringList result;
    for (const ModuleColumn& column : columns) result << column.column;
    return result;
}

// First match wins, with exact comparison. The empty result for an unknown label cannot be
// confused with a mapped column, as no registry column name is empty.
QString ModuleEntry::column_for(const QString& label) const {
    for (const ModuleColumn& column : columns)
        if (column.label == label) return column.column;
    return QString();
}

// Reverse lookup; empty for a column the module does not map, such as any of SYSTEM_COLUMNS.
QString ModuleEntry::label_for(const QString& column_name) const {
    for (const ModuleColumn& column : columns)
        if (column.column == column_name) return column.label;
    return QString();
}

// Matches by module name only, never by table; the pointer is into the const MODULES and stays
// valid for the life of the program, and is null for a name outside the registry.
const ModuleEntry* find_module(const QString& name) {
    for (const ModuleEntry& entry : MODULES)
        if (entry.name == name) return &entry;
    return nullptr;
}

// The pin here covers only unknown names; a registered module without its own icon already carries
// the pin from build_registry.
QString get_module_icon(const QString& module_name) {
    const ModuleEntry* entry = find_module(module_name);
    return entry ? entry->icon : QString::fromUtf8(DEFAULT_MODULE_ICON);
}

// All 41 names in registry order, each appearing once.
QStringList module_names() {
    QStringList names;
    for (const ModuleEntry& entry : MODULES) names << entry.name;
    return names;
}

// contains keeps each category at its first position: 民政管理 stays fourth although 临时救助 sits among
// the 乡村振兴 modules, giving ten groups.
QStringList module_categories() {
    QStringList categories;
    for (const ModuleEntry& entry : MODULES)
        if (!categories.contains(entry.category)) categories << entry.category;
    return categories;
}

// resident belongs to both 居民信息 and 妇女管理 but is listed once, at 居民信息's position, so 41 modules
// give 40 tables.
QStringList registry_tables() {
    QStringList tables;
    for (const ModuleEntry& entry : MODULES)
        if (!tables.contains(entry.table)) tables << entry.table;
    return tables;
}

// Example for resident: the 12 columns of 居民信息 come first, and 妇女管理 adds nothing because all 9 of
// its columns are among them, so 12 names result. SYSTEM_COLUMNS are not included.
QStringList registry_table_columns(const QString& table) {
    QStringList columns;
    for (const ModuleEntry& entry : MODULES)
        if (entry.table == table)
            for (const ModuleColumn& column : entry.columns)
                if (!columns.contains(column.column)) columns << column.column;
    return columns;
}

// Modules are tried in registry order, so a label that two modules on one table stored in
// different columns would resolve to the first one's; on resident the shared labels map to the
// same columns.
QString registry_column_for_label(const QString& table, const QString& label) {
    for (const ModuleEntry& entry : MODULES) {
        if (entry.table != table) continue;
        const QString column = entry.column_for(label);
        if (!column.isEmpty()) return column;
    }
    return QString();
}

// A function-local static built on first call, so unlike MODULES it can be read from other files'
// static initialisers. These names are not among any module's mapped columns.
const QStringList& SYSTEM_COLUMNS() {
    static const QStringList columns = {QStringLiteral("owner"), QStringLiteral("sync_stamp"),
                                        QStringLiteral("create_time"),
                                        QStringLiteral("update_time")};
    return columns;
}
