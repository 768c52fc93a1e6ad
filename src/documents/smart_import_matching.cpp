// Guessing the register from a file's column titles and mapping its columns to the register's
// fields.
#include "core/module_registry.h"
#include "documents/smart_importer.h"

#include <QSet>
#include <algorithm>

namespace {

struct KeywordRow {
    QString keyword;
    QStringList markers;
};

// Register keywords and the marker texts that point to them in a column title, in order.
const QList<KeywordRow>& keyword_rows() {
    static const QList<KeywordRow> rows = {
        {"党员", {"入党时间", "入党日期", "转正日期", "党员", "党组织", "党费"}},
        {"低保户", {"低保", "低保金额", "月发放金额", "领取证编号", "享受人数"}},
        {"残疾人", {"残疾", "残疾类别", "残疾等级", "残疾证号", "持证状态"}},
        {"高龄老人", {"高龄", "高龄补贴", "老人"}},
        {"脱贫户", {"脱贫", "贫困户", "扶贫"}},
        {"监测户", {"监测", "监测类型", "防返贫"}},
        {"雨露计划", {"雨露", "一卡通", "开户银行", "入学时间"}},
        {"公益岗", {"公益岗", "公益岗位", "月补助", "年补助"}},
        {"临时救助", {"临时救助", "救助金额", "救助原因"}},
        {"就业务工", {"就业", "务工", "就业地点", "务工单位"}},
        {"特色产业", {"产业", "特色产业", "产业名称", "产值"}},
        {"退役军人", {"退役", "退伍", "退役军人", "退役时间"}},
        {"现役军人", {"现役", "军籍", "入伍时间", "部队"}},
        {"应征入伍", {"应征", "报名参军", "体检"}},
        {"学生", {"学生", "就读学校", "就读阶段", "年级", "班级", "监护人"}},
        {"儿童", {"儿童", "幼儿园", "疫苗"}},
        {"妇女", {"妇女", "妇联", "计生", "孕产"}},
        {"发展对象", {"发展对象", "培养联系人", "确定发展对象时间"}},
        {"两委干部", {"两委", "村干部", "当选时间", "职务"}},
        {"村民代表", {"村民代表", "代表"}},
        {"养老金", {"养老金", "养老待遇", "发放金额"}},
        {"死亡月报", {"死亡", "注销", "死亡时间"}},
        {"养老注销", {"养老注销", "注销原因"}},
        {"宅基地", {"宅基地", "宅基地面积", "建房"}},
        {"二轮土地延包", {"土地", "延包", "承包", "包产", "面积"}},
        {"财务", {"财务", "收入", "支出", "金额", "经办人", "凭证"}},
        {"居户档案", {"户主", "户籍地址", "家庭档案"}},
        {"村组管理", {"组名", "组长", "村民小组"}},
    };
    return rows;
}

struct AliasRow {
    QString label;
    QStringList aliases;
};

// Field labels and the other titles files give them, in order.
const QList<AliasRow>& alias_rows() {
    static const QList<AliasRow> rows = {
        {"姓名", {"名字", "name", "人员姓名", "户主姓名", "学生姓名", "申请人", "当事人"}},
        {"身份证号",
         {"身份证", "idcard", "id_card", "证件号码", "身份证号码", "户主身份证", "学生身份证",
          "证件号"}},
        {"性别", {"gender", "sex"}},
        {"年龄", {"age", "岁数", "周岁"}},
        {"出生日期", {"出生年月", "birth", "birth_date", "出生", "生日"}},
        {"民族", {"nation", "ethnicity", "种族"}},
        {"联系电话",
         {"电话", "phone", "手机号", "手机号码", "联系方式", "户联系电话", "监护人电话",
          "监护人联系电话", "联系电话"}},
        {"门牌号",
         {"住址", "地址", "家庭住址", "house_no", "address", "现居住地", "现居地", "户籍地址",
          "居住地址"}},
        {"与户主关系", {"关系", "relation", "与户主关系", "户主关系"}},
        {"家庭人数", {"人数", "family_count", "家庭人口数", "享受人数", "人口数"}},
        {"网格员", {"grid_worker", "网格", "网格员姓名"}},
        {"所属组", {"组别", "小组", "村民组", "group_id"}},
        {"就读学校", {"学校", "school", "毕业院校"}},
        {"就读阶段", {"阶段", "学段", "年级"}},
        {"监护人", {"guardian", "家长", "监护人姓名"}},
        {"入党日期", {"入党时间", "join_date", "入党"}},
        {"转正日期", {"转正时间", "regular_date", "转正"}},
        {"人员类别", {"类别", "category", "人员类型"}},
        {"月发放金额", {"金额", "amount", "月补助", "发放金额"}},
        {"残疾类别", {"残疾类型", "dis_type"}},
        {"残疾等级", {"dis_level", "等级"}},
        {"就业地点", {"工作地点", "务工地点", "单位地址"}},
    };
    return rows;
}

// Non-empty headers, each once, in file order.
QStringList distinct_headers(const QStringList& headers) {
    QStringList distinct;
    QSet<QString> seen;
    for (const QString& header : headers)
        if (!header.isEmpty() && !seen.contains(header)) {
            seen.insert(header);
            distinct << header;
        }
    return distinct;
}

bool either_contains(const QString& a, const QString& b) {
    return a.contains(b) || b.contains(a);
}

struct Score {
    int exact = 0;
    int fuzzy = 0;
    int keyword = 0;
    int name = 0;
    QStringList keyword_headers;  // the first header of each keyword row that counted
    int total() const { return 3 * exact + fuzzy + keyword + name; }
};

Score score_module(const ModuleEntry& module, const QStringList& headers, const QString& joined) {
    Score score;
    const QString name = module.name.toLower();
    const QStringList labels = module.labels();
    const QSet<QString> label_set(labels.cbegin(), labels.cend());
    for (const QString& header : headers) {
        if (label_set.contains(header)) ++score.exact;
        if (std::any_of(labels.cbegin(), labels.cend(),
                        [&](const QString& label) { return either_contains(label, header); }))
            ++score.fuzzy;
    }
    for (const KeywordRow& row : keyword_rows()) {
        const bool names_module =
            name.contains(row.keyword.toLower()) ||
            std::any_of(row.markers.cbegin(), row.markers.cend(),
                        [&](const QString& marker) { return name.contains(marker.toLower()); });
        if (!names_module) continue;
        for (const QString& header : headers) {
            const QString lowered = header.toLower();
            if (std::any_of(row.markers.cbegin(), row.markers.cend(), [&](const QString& marker) {
                    return lowered.contains(marker.toLower());
                })) {
                score.keyword += 2;
                score.keyword_headers << header;
                break;
            }
        }
    }
    if (joined.contains(name)) score.name = 3;
    return score;
}

// The headers as a bracketed list of quoted texts: ['入党时间', '党员'].
QString quoted_list(const QStringList& texts) {
    QStringList quoted;
    for (const QString& text : texts) quoted << QLatin1Char('\'') + text + QLatin1Char('\'');
    return QLatin1Char('[') + quoted.join(QStringLiteral(", ")) + QLatin1Char(']');
}

QString reason_text(const Score& score) {
    QStringList parts;
    if (score.exact > 0) parts << QStringLiteral("精确匹配%1列").arg(score.exact);
    if (score.fuzzy > 0) parts << QStringLiteral("模糊匹配%1列").arg(score.fuzzy);
    if (score.keyword > 0)
        parts << QStringLiteral("关键词匹配") + quoted_list(score.keyword_headers.mid(0, 2));
    return parts.isEmpty() ? QStringLiteral("特征匹配") : parts.join(QStringLiteral("，"));
}

// The label of the module that a header names, by the first rule that gives one.
QString label_for_header(const ModuleEntry& module, const QString& header) {
    const QStringList labels = module.labels();
    if (labels.contains(header)) return header;
    const QString t = header.trimmed().toLower();
    for (const ModuleColumn& column : module.columns)
        if (!column.column.isEmpty() && column.column.toLower() == t) return column.label;
    for (const QString& label : labels)
        if (either_contains(label.toLower(), t)) return label;
    for (const AliasRow& row : alias_rows()) {
        if (!labels.contains(row.label)) continue;
        for (const QString& alias : row.aliases)
            if (alias.toLower() == t) return row.label;
    }
    for (const AliasRow& row : alias_rows()) {
        if (!labels.contains(row.label)) continue;
        for (const QString& alias : row.aliases)
            if (either_contains(alias.toLower(), t)) return row.label;
    }
    return QString();
}

}  // namespace

ModuleGuess SmartImporter::detect_module(const QStringList& headers) {
    const QStringList distinct = distinct_headers(headers);
    const QString joined = headers.join(QLatin1Char(' ')).toLower();
    int best = -1;
    Score best_score;
    for (int i = 0; i < MODULES.size(); ++i) {
        const Score score = score_module(MODULES.at(i), distinct, joined);
        if (best < 0 || score.total() > best_score.total()) {
            best = i;
            best_score = score;
        }
    }
    if (best < 0 || best_score.total() < 3)
        return {-1, 0, QStringLiteral("未识别到匹配模块")};
    const int confidence =
        std::min(95, 100 * best_score.total() / (3 * int(headers.size()) + 5));
    return {best, confidence, reason_text(best_score)};
}

ColumnMap SmartImporter::auto_map_fields(const QStringList& headers, int module_index) {
    ColumnMap mapping;
    if (module_index < 0 || module_index >= MODULES.size()) return mapping;
    const ModuleEntry& module = MODULES.at(module_index);
    for (const QString& header : distinct_headers(headers)) {
        const QString label = label_for_header(module, header);
        const QString column = label.isEmpty() ? QString() : module.column_for(label);
        if (!column.isEmpty()) mapping.append({header, column});
    }
    return mapping;
}
