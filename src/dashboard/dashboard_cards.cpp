/*
 * Holds the fixed catalogue of home-page metric cards and the colour lists the dashboard uses.
 * Each RAW_CARDS row gives group, id, label, counted table, colour and the module the card opens.
 * build_cards converts the rows once into DASHBOARD_CARDS during static initialisation, and every
 * lookup below walks that list in table order. The colour and shortcut lists are function-local
 * statics, split from space-separated strings on first call.
 */
#include "dashboard/dashboard_cards.h"

#include "core/module_registry.h"

namespace {
struct RawCard {
    const char *group, *id, *label, *table, *color, *target;
};
// clang-format off
const RawCard RAW_CARDS[] = {
    {"基础数据", "resident", "总人口", "resident", "#5B7FFF", "居民信息"},
    {"基础数据", "household", "总户数", "household", "#66BB6A", "居户档案"},
    {"基础数据", "student", "学生总数", "student", "#26C6DA", "学生管理"},
    {"基础数据", "elderly", "高龄老人", "elderly", "#FFA726", "高龄老人"},
    {"基础数据", "death_report", "死亡登记", "death_report", "#90A4AE", "死亡月报"},
    {"党建民政", "party_member", "党员", "party_member", "#EC407A", "党员管理"},
    {"党建民政", "low_income", "低保户", "low_income", "#66BB6A", "低保户"},
    {"党建民政", "disabled", "残疾人", "disabled", "#FFA726", "残疾人"},
    {"党建民政", "special_support", "特困供养", "special_support", "#AB47BC", "特困供养户"},
    {"党建民政", "monitor_household", "监测户", "monitor_household", "#FF7043", "监测户"},
    {"党建民政", "pension", "养老金发放", "pension", "#AB47BC", "养老金发放"},
    {"三资管理", "fixed_asset", "资产登记", "fixed_asset", "#26C6DA", "资产登记"},
    {"三资管理", "resource", "资源台账", "resource", "#FFA726", "资源台账"},
    {"三资管理", "fund", "资金账户", "fund", "#66BB6A", "资金账户"},
    {"三资管理", "contract", "经济合同", "contract", "#AB47BC", "经济合同"},
    {"三资管理", "village_report", "报账单", "village_report", "#FF7043", "报账单"},
    {"军人事务", "veteran", "退役军人", "veteran", "#EC407A", "退役军人"},
    {"军人事务", "active_soldier", "现役军人", "active_soldier", "#5B7FFF", "现役军人"},
    {"综合治理", "dispute", "矛盾调解", "dispute", "#EF5350", "矛盾调解"},
    {"综合治理", "todo", "待办提醒", "todo_list", "#FFCA28", "待办提醒"},
    {"综合治理", "safety_housing", "安全住房", "safe_housing", "#66BB6A", "安全住房"},
    {"综合治理", "homestead", "宅基地", "homestead", "#26C6DA", "宅基地"},
};
// clang-format on

QList<DashboardCard> build_cards() {
    QList<DashboardCard> cards;
    for (const RawCard& raw : RAW_CARDS)
        cards.push_back({QString::fromUtf8(raw.group), QString::fromUtf8(raw.id),
                         QString::fromUtf8(raw.label), QString::fromUtf8(raw.table),
                         QString::fromUtf8(raw.color), QString::fromUtf8(raw.target)});
    return cards;
}

QStringList split_list(const char* text) {
    // Splits on single spaces, so a doubled or trailing space would produce an empty entry.
    return QString::fromUtf8(text).split(QLatin1Char(' '));
}
}  // namespace

// This namespace-scope global is filled during static initialisation; another file's static
// initialiser cannot rely on it being filled yet.
const QList<DashboardCard> DASHBOARD_CARDS = build_cards();

// The registry gives each module the icon of the card aiming at it.
QString DashboardCard::icon() const {
    // The icon is looked up on every call rather than stored in the card, so cards opening the
    // same module share it.
    return get_module_icon(target_module);
}

const DashboardCard* find_dashboard_card(const QString& id) {
    // Linear search over 22 cards. It returns a pointer into DASHBOARD_CARDS that stays valid for
    // the program's life, or null for an unknown id.
    for (const DashboardCard& card : DASHBOARD_CARDS)
        if (card.id == id) return &card;
    return nullptr;
}

QStringList dashboard_card_ids() {
    QStringList ids;
    for (const DashboardCard& card : DASHBOARD_CARDS) ids << card.id;
    return ids;
}

QStringList dashboard_card_groups() {
    QStringList groups;
    for (const DashboardCard& card : DASHBOARD_CARDS)
        if (!groups.contains(card.group)) groups << card.group;
    return groups;
}

const QStringList& DEFAULT_SHORTCUTS() {
    // Each entry matches a card's target module.
    static const QStringList list =
        split_list("居民信息 党员管理 低保户 残疾人 退役军人 经济合同 矛盾调解 待办提醒");
    return list;
}

const QStringList& ICON_OPTION_COLORS() {
    static const QStringList list =
        split_list("#EDE7F6 #E8F5E9 #FFF8E1 #E3F2FD #FFF3E0 #E0F7FA #FCE4EC #F5F5F5");
    return list;
}

const QStringList& SOFT_COLORS() {
    // There are 21 entries: the first fourteen differ, and the last seven repeat entries two to
    // eight, so a higher index reuses a colour.
    static const QStringList list = split_list(
        "#5B7FFF #66BB6A #FFA726 #EC407A #AB47BC #26C6DA #FF7043 #FFCA28 #90A4AE #EF5350 #8D6E63 "
        "#7E57C2 #26A69A #42A5F5 #66BB6A #FFA726 #EC407A #AB47BC #26C6DA #FF7043 #FFCA28");
    return list;
}

const QStringList& SHORTCUT_COLORS() {
    static const QStringList list =
        split_list("#EBF0FF #E8F5E9 #FFF3E0 #FCE4EC #F3E5F5 #E0F7FA #FFFDE7 #FBE9E7");
    return list;
}
