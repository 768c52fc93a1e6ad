/*
 * Maps every registry module name and a fixed set of aliases to a LabelTable holding the module's
 * table, ID-number column and name column. An alias shares the LabelTable of its module. The
 * constructor also sorts all keys longest first, and extract_labels scans a question with them and
 * maps each found key back to its module name, in the order the words appear in the question.
 */
#include "assistant/label_table_map.h"

#include "core/module_registry.h"

#include <algorithm>
#include <map>

namespace assistant {

namespace {
// An alias is skipped when its module is not in the registry, or when it is already a key, so the
// first target of a key is kept.
struct AliasRow {
    const char* module;
    std::initializer_list<const char*> aliases;
};
// clang-format off
const AliasRow ALIASES[] = {
    {"党员管理", {"党员", "共产党员", "党"}},
    {"低保户", {"低保", "贫困户"}},
    {"残疾人", {"残疾"}},
    {"高龄老人", {"高龄", "老人"}},
    {"脱贫户", {"脱贫"}},
    {"监测户", {"监测"}},
    {"退役军人", {"退伍", "退伍军人"}},
    {"现役军人", {"现役", "当兵"}},
    {"学生管理", {"学生", "小学生"}},
    {"妇女管理", {"妇女"}},
    {"儿童管理", {"儿童"}},
    {"发展对象管理", {"发展对象"}},
    {"两委干部", {"两委", "村干部"}},
    {"村民代表", {"代表"}},
    {"就业务工", {"务工", "就业", "打工"}},
    {"公益岗", {"公益岗位"}},
    {"雨露计划", {"雨露"}},
    {"临时救助", {"救助"}},
    {"特困供养户", {"特困", "特困供养"}},
    {"应征入伍", {"应征", "报名参军", "参军"}},
    {"二轮土地延包", {"土地", "延包", "承包"}},
    {"养老注销", {"注销"}},
    {"养老金发放", {"养老金", "退休金"}},
    {"死亡月报", {"死亡", "死亡报告"}},
    {"安全住房", {"住房"}},
    {"宅基地", {"宅基"}},
    {"居民信息", {"居民", "村民", "人员"}},
};
// clang-format on

bool is_id_column(const ModuleColumn& column) {
    // Matched by column name, or by any label containing "身份证"; in columns_of the last such column
    // wins.
    return column.column == QLatin1String("idcard") || column.column == QLatin1String("id_card") ||
           column.column == QLatin1String("s_idcard") ||
           column.label.contains(QStringLiteral("身份证"));
}

enum class NameKind { None, LinkedHead, OwnName };

// "与户主关系" is ruled out first because it contains "户主". A label such as "户主姓名" counts as OwnName
// because "姓名" is tested before "户主".
NameKind name_kind(const ModuleColumn& column) {
    if (column.label == QStringLiteral("与户主关系")) return NameKind::None;
    if (column.column == QLatin1String("name") || column.column == QLatin1String("student") ||
        column.label.contains(QStringLiteral("姓名")))
        return NameKind::OwnName;
    if (column.label.contains(QStringLiteral("户主"))) return NameKind::LinkedHead;
    return NameKind::None;
}
}  // namespace

// Examples: a name column followed by "关联户主" keeps the name column; "关联户主" followed by a name
// column switches to the name column; two own-name columns leave the last one.
LabelTable LabelTableMap::columns_of(const ModuleEntry& entry) {
    LabelTable result{entry.table, QString(), QString()};
    NameKind held = NameKind::None;
    for (const ModuleColumn& column : entry.columns) {
        if (is_id_column(column)) result.id_column = column.column;
        const NameKind kind = name_kind(column);
        // A register of people keeps its own names: the head a row is linked to
        // (迁出子女's "关联户主") names somebody else.
        if (kind == NameKind::None || (kind == NameKind::LinkedHead && held == NameKind::OwnName))
            continue;
        result.name_column = column.column;
        held = kind;
    }
    return result;
}

LabelTableMap::LabelTableMap() {
    QStringList keys;
    // A module name that appears twice is added to keys once, but the later entry's columns
    // replace the earlier ones.
    for (const ModuleEntry& entry : MODULES) {
        if (!m_map.contains(entry.name)) keys << entry.name;
        m_map.insert(entry.name, columns_of(entry));
    }
    for (const AliasRow& row : ALIASES) {
        const auto module = m_map.constFind(QString::fromUtf8(row.module));
        if (module == m_map.cend()) continue;
        const LabelTable target = *module;
        for (const char* alias : row.aliases) {
            const QString key = QString::fromUtf8(alias);
            if (m_map.contains(key)) continue;
            m_map.insert(key, target);
            keys << key;
        }
    }
    // A stable sort keeps registry and alias order among keys of equal length.
    std::stable_sort(keys.begin(), keys.end(),
                     [](const QString& a, const QString& b) { return a.size() > b.size(); });
    m_keys_longest_first = keys;
}

const LabelTableMap& LabelTableMap::shared() {
    static const LabelTableMap map;
    return map;
}

const LabelTable* LabelTableMap::find(const QString& label) const {
    const auto it = m_map.constFind(label);
    return it == m_map.cend() ? nullptr : &*it;
}

// A linear scan over ALIASES that returns the first matching row's module; module names and
// unknown text come back unchanged.
QString LabelTableMap::standard_label(const QString& text) {
    for (const AliasRow& row : ALIASES)
        for (const char* alias : row.aliases)
            if (text == QString::fromUtf8(alias)) return QString::fromUtf8(row.module);
    return text;
}

QStringList LabelTableMap::extract_labels(const QString& question) const {
    // Label → first position in the question of a key that gave it, so that a title reads in
    // the order the clerk wrote the labels.
    QStringList labels;
    QList<qsizetype> positions;
    for (const QString& key : m_keys_longest_first) {
        // Only the first occurrence of each key counts. For "退伍军人和低保", "退伍军人" and "退伍" both give
        // 退役军人 at 0, and "低保" gives 低保户 at 5.
        const qsizetype at = question.indexOf(key);
        if (at < 0) continue;
        const QString label = standard_label(key);
        const qsizetype index = labels.indexOf(label);
        if (index < 0) {
            labels << label;
            positions << at;
        } else {
            positions[index] = std::min(positions[index], at);
        }
    }
    // Labels are ordered by position; labels found at the same position keep the longest-key-first
    // order, because emplace puts equal keys after the existing ones.
    std::multimap<qsizetype, QString> ordered;
    for (int i = 0; i < labels.size(); ++i) ordered.emplace(positions[i], labels[i]);
    QStringList result;
    for (const auto& [at, label] : ordered) result << label;
    return result;
}

}  // namespace assistant
