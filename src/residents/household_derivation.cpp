#include "residents/household_derivation.h"

#include "core/console.h"
#include "core/database.h"
#include "core/logs.h"
#include "residents/house_number.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace {
// Stored texts stay UTF-8 bytes while rows are scanned; only written values become QStrings.
QString qs(const std::string& text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// What the residents of one normalised house number say about their household: the member
// count, the first member whose relation names the head, and the house number as written.
struct DerivedHousehold {
    int count = 0;
    bool has_head = false;
    std::string head_name;
    std::string head_phone;
    std::string stored_house_no;  // the head's own form, else the first member's
};

// Columns: house number, whether the relation names the head ("户主"), name, phone.
const QString RESIDENTS_SQL = QStringLiteral(
    "SELECT house_no, instr(relation, '户主') > 0, name, phone FROM resident ORDER BY id");
const QString HOUSEHOLDS_SQL = QStringLiteral(
    "SELECT id, house_no, family_count, head_name, phone FROM household ORDER BY id");

void add_member(DerivedHousehold& household, const DbStatement& resident) {
    if (!household.has_head && resident.value(1).toInt()) {
        household.has_head = true;
        household.head_name = resident.utf8(2);
        household.head_phone = resident.utf8(3);
        household.stored_house_no = resident.utf8(0);
    } else if (household.count == 0) {
        household.stored_house_no = resident.utf8(0);
    }
    ++household.count;
}

void log_line(const QString& message) {
    write_sync_log(QStringLiteral("[sync_household] ") + message);
}

void insert_household(SqliteConnection& conn, const DerivedHousehold& derived) {
    conn.exec(QStringLiteral("INSERT INTO household (head_name, family_count, house_no, phone, "
                             "address) VALUES (?, ?, ?, ?, '')"),
              {qs(derived.head_name), derived.count, qs(derived.stored_house_no),
               qs(derived.head_phone)});
}

// family_count always; head name and phone only where the residents give a non-empty value.
void update_household(SqliteConnection& conn, qint64 id, const DerivedHousehold& derived) {
    QString sql = QStringLiteral("UPDATE household SET family_count=?");
    QVariantList params{derived.count};
    if (!derived.head_name.empty()) {
        sql += QStringLiteral(", head_name=?");
        params << qs(derived.head_name);
    }
    if (!derived.head_phone.empty()) {
        sql += QStringLiteral(", phone=?");
        params << qs(derived.head_phone);
    }
    conn.exec(sql + QStringLiteral(" WHERE id=?"), params << id);
}

// True when update_household would leave the stored row as it is.
bool update_changes_nothing(const DbStatement& household, const DerivedHousehold& derived) {
    return household.utf8(2) == std::to_string(derived.count) &&
           (derived.head_name.empty() || household.utf8(3) == derived.head_name) &&
           (derived.head_phone.empty() || household.utf8(4) == derived.head_phone);
}

void log_failure(const std::exception& e) {
    const QString message = QStringLiteral("[sync_household] 异常: ") + QString::fromUtf8(e.what());
    write_sync_log(message);
    console_print(message);
}
}  // namespace

void sync_household(const QString& house_no) {
    if (house_no.isEmpty()) {
        log_line(QStringLiteral("门牌号为空，跳过"));
        return;
    }
    const QByteArray house_no_utf8 = house_no.toUtf8();
    const std::string key = normalize_house_no_utf8(house_no_utf8.toStdString());
    // A number of blanks only would otherwise gather every resident without a house number.
    if (key.empty()) {
        log_line(QStringLiteral("门牌号为空，跳过"));
        return;
    }
    log_line(QStringLiteral("开始同步门牌号 %1 (规范化: %2)").arg(house_no, qs(key)));
    try {
        auto conn = open_db();
        DbTransaction tx(*conn);
        DerivedHousehold derived;
        {
            DbStatement residents(*conn, RESIDENTS_SQL);
            while (residents.step())
                if (normalize_house_no_utf8(residents.utf8(0)) == key)
                    add_member(derived, residents);
        }
        QList<qint64> matching;  // households of this key, in id order
        QList<bool> headless;
        {
            DbStatement households(*conn, HOUSEHOLDS_SQL);
            while (households.step())
                if (normalize_house_no_utf8(households.utf8(1)) == key) {
                    matching << households.value(0).toLongLong();
                    headless << households.utf8(3).empty();
                }
        }
        if (derived.count > 0 && !matching.isEmpty()) {
            update_household(*conn, matching.first(), derived);
            log_line(QStringLiteral("更新居户 %1: %2人").arg(qs(key)).arg(derived.count));
        } else if (derived.count > 0) {
            insert_household(*conn, derived);
            log_line(QStringLiteral("新增居户 %1: %2人").arg(qs(key)).arg(derived.count));
        } else {
            for (int i = 0; i < matching.size(); ++i)
                if (headless[i]) {
                    conn->exec(QStringLiteral("DELETE FROM household WHERE id=?"), {matching[i]});
                    log_line(QStringLiteral("删除无居民的居户 id=%1").arg(matching[i]));
                }
        }
        tx.commit();
    } catch (const std::exception& e) {
        log_failure(e);
    }
}

QStringList resident_house_numbers() {
    QStringList numbers;
    try {
        auto conn = open_db();
        for (const DbRow& row : conn->query(QStringLiteral(
                 "SELECT house_no FROM resident WHERE house_no IS NOT NULL AND house_no <> '' "
                 "GROUP BY house_no ORDER BY MIN(id)")))
            numbers << row.text(0);
    } catch (const std::exception& e) {
        log_failure(e);
    }
    return numbers;
}

HouseholdSyncStats sync_all_households() {
    HouseholdSyncStats stats;
    try {
        auto conn = open_db();
        DbTransaction tx(*conn);
        // Keys in order of their first resident: the order in which the one-by-one derivation
        // of resident_house_numbers() would first meet them, so inserted rows get the same ids.
        std::unordered_map<std::string, size_t> index;  // key -> position in derived
        std::vector<DerivedHousehold> derived;
        {
            DbStatement residents(*conn, RESIDENTS_SQL);
            while (residents.step()) {
                std::string key = normalize_house_no_utf8(residents.utf8(0));
                if (key.empty()) continue;
                const auto [it, fresh] = index.try_emplace(std::move(key), derived.size());
                if (fresh) derived.emplace_back();
                add_member(derived[it->second], residents);
            }
        }
        // The first household of each key is updated when that changes something; keys
        // without a household get one.
        std::vector<bool> has_household(derived.size(), false);
        {
            DbStatement households(*conn, HOUSEHOLDS_SQL);
            while (households.step()) {
                const auto it = index.find(normalize_house_no_utf8(households.utf8(1)));
                if (it == index.end() || has_household[it->second]) continue;
                has_household[it->second] = true;
                if (update_changes_nothing(households, derived[it->second])) continue;
                update_household(*conn, households.value(0).toLongLong(), derived[it->second]);
                ++stats.updated;
            }
        }
        for (size_t i = 0; i < derived.size(); ++i)
            if (!has_household[i]) {
                insert_household(*conn, derived[i]);
                ++stats.inserted;
            }
        tx.commit();
        stats.house_numbers = int(derived.size());
        log_line(QStringLiteral("批量同步完成: %1个门牌号, 新增%2, 更新%3")
                     .arg(stats.house_numbers)
                     .arg(stats.inserted)
                     .arg(stats.updated));
    } catch (const std::exception& e) {
        stats = HouseholdSyncStats{false, 0, 0, 0};
        log_failure(e);
    }
    return stats;
}
