/*
 * Turns the stored configuration, the viewer's rights and table row counts into the data of one
 * home page refresh. load_dashboard opens one connection and hands a single TableCounter to the
 * statistic cards and both charts, so a table named by several of them is counted once. Cards and
 * shortcuts pass through DashboardViewer::may_open; chart metrics do not. When the database cannot
 * be opened the refresh still completes, with default settings, zero counts and a duty roster that
 * carries the error.
 */
#include "dashboard/dashboard_data.h"

#include "core/app_context.h"
#include "core/console.h"
#include "core/database.h"
#include "core/enabled_modules.h"
#include "core/module_registry.h"

bool DashboardViewer::may_open(const QString& module) const {
    // An admin may open every enabled module; a sub-account only those that are both enabled and
    // in its own list. A disabled module is refused even to an admin.
    return enabled_modules.contains(module) && (is_admin || account_modules.contains(module));
}

DashboardViewer dashboard_viewer(const Session& session) {
    return {get_enabled_modules(), session.is_admin(), session.modules};
}

// A result is cached even when it is 0 from a failure or a null connection, so a failing table is
// tried once per counter rather than once per card or chart.
qint64 TableCounter::count(const QString& table) {
    const auto found = m_counts.constFind(table);
    if (found != m_counts.constEnd()) return *found;
    qint64 rows = 0;
    if (m_conn) {
        try {
            // The table name is spliced into the SQL text rather than bound, hence the quoting as
            // an identifier.
            rows = m_conn->scalar(QStringLiteral("SELECT COUNT(*) FROM ") + quote_identifier(table))
                       .toLongLong();
        } catch (const std::exception& e) {
            console_print(QStringLiteral("[首页统计] ") + table + QStringLiteral(" 计数失败: ") +
                          QString::fromUtf8(e.what()));
        }
    }
    m_counts.insert(table, rows);
    return rows;
}

QList<StatCard> visible_stat_cards(const DashboardConfig& config, const DashboardViewer& viewer,
                                   TableCounter& counter) {
    QList<StatCard> cards;
    for (const QString& id : config.cards) {
        // The limit is checked before the lookup, so ids skipped as unknown or not permitted do
        // not use up a place.
        if (cards.size() >= MAX_DASHBOARD_CARDS) break;
        const DashboardCard* card = find_dashboard_card(id);
        if (!card || !viewer.may_open(card->target_module)) continue;
        cards.append({*card, counter.count(card->table)});
    }
    return cards;
}

QList<ChartMetric> chart_metrics(const QStringList& selected, TableCounter& counter) {
    const QStringList ids = selected.isEmpty() ? dashboard_card_ids() : selected;
    QList<ChartMetric> metrics;
    for (int position = 0; position < ids.size(); ++position) {
        const DashboardCard* card = find_dashboard_card(ids.at(position));
        if (!card) continue;
        // The colour index counts skipped ids too: for [a, x, b] with x unknown, b takes
        // SOFT_COLORS at 2.
        metrics.append({card->id, card->label, counter.count(card->table),
                        SOFT_COLORS().at(position % SOFT_COLORS().size())});
    }
    return metrics;
}

bool pie_is_empty(const QList<ChartMetric>& metrics) {
    for (const ChartMetric& metric : metrics)
        if (metric.count > 0) return false;
    return true;
}

QList<ShortcutTile> visible_shortcuts(const DashboardConfig& config,
                                      const DashboardViewer& viewer) {
    QList<ShortcutTile> tiles;
    for (int position = 0; position < config.shortcuts.size(); ++position) {
        const QString& name = config.shortcuts.at(position);
        // A name unknown to the module registry is skipped, but later tiles keep the colour of
        // their stored position.
        if (!find_module(name) || !viewer.may_open(name)) continue;
        tiles.append({name, get_module_icon(name),
                      SHORTCUT_COLORS().at(position % SHORTCUT_COLORS().size())});
    }
    return tiles;
}

DutyRoster duty_roster(SqliteConnection& conn) {
    DutyRoster roster;
    try {
        for (const DbRow& row : conn.query(
                 QStringLiteral("SELECT duty_time, duty_person, position, phone FROM duty_schedule "
                                "ORDER BY rowid DESC LIMIT 10"))) {
            // Example: a row with time "Mon", no person, position "gate" and no phone gives "📅 Mon
            // 👤 -  (gate)".
            const QString time = row.text(0), person = row.text(1);
            QString line =
                QStringLiteral("📅 ") + (time.isEmpty() ? QStringLiteral("未设置") : time) +
                QStringLiteral("  👤 ") + (person.isEmpty() ? QStringLiteral("-") : person);
            if (!row.text(2).isEmpty())
                line += QStringLiteral("  (") + row.text(2) + QLatin1Char(')');
            if (!row.text(3).isEmpty()) line += QStringLiteral("  📞 ") + row.text(3);
            roster.lines << line;
        }
    } catch (const std::exception& e) {
        // Lines read before the failure stay in the roster next to the error text.
        roster.error = QString::fromUtf8(e.what());
    }
    return roster;
}

DutyRoster duty_roster() {
    try {
        auto conn = open_db();
        return duty_roster(*conn);
    } catch (const std::exception& e) {
        return {{}, QString::fromUtf8(e.what())};
    }
}

DashboardData load_dashboard(const DashboardViewer& viewer) {
    std::unique_ptr<SqliteConnection> conn;
    try {
        conn = open_db();
    } catch (const std::exception& e) {
        console_print(QStringLiteral("[首页统计] 数据库无法打开: ") + QString::fromUtf8(e.what()));
    }
    DashboardData data;
    // Without a connection every count below is 0 and duty_roster() tries to open the database
    // again to report its error.
    data.config = conn ? get_dashboard_config(*conn) : default_dashboard_config();
    const DashboardConfig& config = data.config;
    TableCounter counter(conn.get());
    data.cards = visible_stat_cards(config, viewer, counter);
    for (const StatCard& card : data.cards) data.total += card.count;
    data.bar = chart_metrics(config.bar_opts, counter);
    data.pie = chart_metrics(config.pie_opts, counter);
    data.shortcuts = visible_shortcuts(config, viewer);
    data.duty = conn ? duty_roster(*conn) : duty_roster();
    return data;
}
