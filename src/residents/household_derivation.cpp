#include "residents/household_derivation.h"

#include "core/console.h"
#include "core/database.h"
#include "core/household_change_marker.h"
#include "core/logs.h"
#include "core/text_hash.h"
#include "residents/house_number.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {
// Stored texts stay UTF-8 bytes while rows are scanned; only written values become QStrings.
QString qs(const std::string& text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// What the residents of one normalised house number say about their household: the member
// count, the first member whose relation names the head, and the house number as written.
struct DerivedHousehold {
    std::string key;
    size_t hash = 0;
    int count = 0;
    bool has_head = false;
    bool has_household = false;  // a stored household of this key has been met
    std::string head_name;
    std::string head_phone;
    std::string stored_house_no;  // the head's own form, else the first member's
};

// The derived households by key, in order of their first resident: an open-addressing table
// of positions beside the list, so that a look-up touches one slot and, on a match, one entry.
class DerivedHouseholds {
public:
    // The household of key; a new, empty one when the key is new.
    DerivedHousehold& at(std::string_view key) {
        bool fresh = false;
        return at(key, hash_of(key), fresh);
    }
    // Joins the households of residents that come after all of this table's residents.
    void append(DerivedHouseholds&& later) {
        for (DerivedHousehold& next : later.m_items) {
            bool fresh = false;
            DerivedHousehold& household = at(next.key, next.hash, fresh);
            if (fresh) {
                household = std::move(next);
                continue;
            }
            if (!household.has_head && next.has_head) {
                household.has_head = true;
                household.head_name = std::move(next.head_name);
                household.head_phone = std::move(next.head_phone);
                household.stored_house_no = std::move(next.stored_house_no);
            }
            household.count += next.count;
        }
    }
    DerivedHousehold* find(std::string_view key) {
        const Slot& slot = m_slots[find_slot(key, hash_of(key))];
        return slot.position ? &m_items[slot.position - 1] : nullptr;
    }
    std::vector<DerivedHousehold>& all() { return m_items; }
    // Room for about this many households, so that a long scan does not move them around.
    void reserve(size_t households) {
        m_items.reserve(households);
        size_t wanted = m_slots.size();
        while (wanted < households * 2) wanted *= 2;
        if (wanted > m_slots.size()) {
            m_slots.resize(wanted);
            rehash();
        }
    }

private:
    DerivedHousehold& at(std::string_view key, size_t hash, bool& fresh) {
        size_t slot = find_slot(key, hash);
        if (m_slots[slot].position) return m_items[m_slots[slot].position - 1];
        if ((m_items.size() + 1) * 2 > m_slots.size()) {
            grow();
            slot = find_slot(key, hash);
        }
        fresh = true;
        DerivedHousehold& added = m_items.emplace_back();
        added.key.assign(key);
        added.hash = hash;
        m_slots[slot] = {std::uint32_t(m_items.size()), std::uint32_t(hash)};
        return added;
    }

    struct Slot {
        std::uint32_t position = 0;  // index + 1 into m_items; 0 is free
        std::uint32_t hash = 0;      // the low bits of the key's hash, to skip most compares
    };
    static size_t hash_of(std::string_view key) {
        TextHash hash;
        hash.add(key);
        return hash.value();
    }
    // The slot holding key, else the free slot where it belongs.
    size_t find_slot(std::string_view key, size_t hash) const {
        const size_t mask = m_slots.size() - 1;
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            const Slot& slot = m_slots[i];
            if (!slot.position) return i;
            if (slot.hash == std::uint32_t(hash) && m_items[slot.position - 1].key == key)
                return i;
        }
    }
    void grow() {
        m_slots.resize(m_slots.size() * 2);
        rehash();
    }
    // Places every household again after the table changed size.
    void rehash() {
        std::vector<Slot> grown(m_slots.size());
        const size_t mask = grown.size() - 1;
        for (const Slot& slot : m_slots) {
            if (!slot.position) continue;
            size_t i = m_items[slot.position - 1].hash & mask;
            while (grown[i].position) i = (i + 1) & mask;
            grown[i] = slot;
        }
        m_slots.swap(grown);
    }

    std::vector<DerivedHousehold> m_items;
    std::vector<Slot> m_slots = std::vector<Slot>(1024);
};

// Columns: house number, relation, name, phone.
const QString RESIDENTS_SQL =
    QStringLiteral("SELECT house_no, relation, name, phone FROM resident ORDER BY id");
const QString RESIDENTS_RANGE_SQL = QStringLiteral(
    "SELECT house_no, relation, name, phone FROM resident WHERE id > ? AND id <= ? ORDER BY id");
const QString HOUSEHOLDS_SQL = QStringLiteral(
    "SELECT id, house_no, family_count, head_name, phone FROM household ORDER BY id");

constexpr std::string_view HEAD_RELATION = "户主";

// Counts the resident in; its relation and name are read only while the household has no head.
void add_member(DerivedHousehold& household, const DbStatement& resident) {
    if (!household.has_head) {
        if (resident.utf8(1).find(HEAD_RELATION) != std::string_view::npos) {
            household.has_head = true;
            household.head_name = resident.utf8(2);
            household.head_phone = resident.utf8(3);
            household.stored_house_no = resident.utf8(0);
        } else if (household.count == 0) {
            household.stored_house_no = resident.utf8(0);
        }
    }
    ++household.count;
}

// The residents with ids in (after, up_to], in id order.
void scan_residents(SqliteConnection& conn, qint64 after, qint64 up_to, DerivedHouseholds& into) {
    DbStatement residents(conn, RESIDENTS_RANGE_SQL);
    residents.bind_int64(1, after);
    residents.bind_int64(2, up_to);
    // Households of a village hold two to five residents; more keys than this only cost a move.
    into.reserve(size_t(std::min<qint64>(up_to - after, 1 << 20) / 2));
    std::string key;
    while (residents.step()) {
        normalize_house_no_into(residents.utf8(0), key);
        if (!key.empty()) add_member(into.at(key), residents);
    }
}

// A stored household as the derivation compares it.
struct StoredHousehold {
    qint64 id = 0;
    std::string key;  // the normalised house number
    std::string family_count;
    std::string head_name;
    std::string phone;
};

// Every household, in id order.
std::vector<StoredHousehold> read_households(SqliteConnection& conn) {
    std::vector<StoredHousehold> stored;
    DbStatement households(conn, HOUSEHOLDS_SQL);
    while (households.step()) {
        StoredHousehold& household = stored.emplace_back();
        household.id = sqlite3_column_int64(households.get(), 0);
        normalize_house_no_into(households.utf8(1), household.key);
        household.family_count = households.utf8(2);
        household.head_name = households.utf8(3);
        household.phone = households.utf8(4);
    }
    return stored;
}

// What the derivation reads: the households the residents give, and the stored ones.
struct DerivationInput {
    DerivedHouseholds derived;
    std::vector<StoredHousehold> stored;
};

// Below this many resident ids a second reader costs more than it saves.
constexpr qint64 SPLIT_READ_FROM_IDS = 20000;

// Reads residents and households. With many residents the reading is shared with a worker
// thread on a read-only connection of its own: the first three fifths of the residents here,
// the rest and the households there (one statement each, so one read snapshot each). The
// caller's transaction already holds the write lock and has written nothing yet, so both
// readers see the same committed rows.
DerivationInput read_derivation_input(SqliteConnection& conn) {
    DerivationInput input;
    // Two sub-queries: each is answered from one end of the table, where a single SELECT of
    // both aggregates would read every row.
    const auto range = conn.query_one(QStringLiteral(
        "SELECT (SELECT min(id) FROM resident), (SELECT max(id) FROM resident)"));
    const bool any = range && !(*range)[0].isNull();
    const qint64 first = any ? (*range)[0].toLongLong() - 1 : 0;
    const qint64 last = any ? (*range)[1].toLongLong() : 0;
    if (last - first < SPLIT_READ_FROM_IDS) {
        if (any) scan_residents(conn, first, last, input.derived);
        input.stored = read_households(conn);
        return input;
    }
    const qint64 middle = first + (last - first) / 5 * 3;
    DerivedHouseholds later;
    std::exception_ptr later_failed;
    std::thread reader([&, path = conn.path()] {
        try {
            SqliteConnection own(path, SqliteConnection::DEFAULT_BUSY_TIMEOUT_MS,
                                 SqliteConnection::Mode::ReadOnly);
            scan_residents(own, middle, last, later);
            input.stored = read_households(own);
        } catch (...) {
            later_failed = std::current_exception();
        }
    });
    try {
        scan_residents(conn, first, middle, input.derived);
    } catch (...) {
        reader.join();
        throw;
    }
    reader.join();
    if (later_failed) std::rethrow_exception(later_failed);
    input.derived.append(std::move(later));
    return input;
}

void log_line(const QString& message) {
    write_sync_log(QStringLiteral("[sync_household] ") + message);
}

const QString INSERT_SQL = QStringLiteral(
    "INSERT INTO household (head_name, family_count, house_no, phone, address) "
    "VALUES (?, ?, ?, ?, '')");

void insert_household(DbStatement& insert, const DerivedHousehold& derived) {
    insert.bind_static(1, derived.head_name.data(), int(derived.head_name.size()));
    insert.bind_int64(2, derived.count);
    insert.bind_static(3, derived.stored_house_no.data(), int(derived.stored_house_no.size()));
    insert.bind_static(4, derived.head_phone.data(), int(derived.head_phone.size()));
    insert.run();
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
bool update_changes_nothing(const StoredHousehold& household, const DerivedHousehold& derived) {
    return household.family_count == std::to_string(derived.count) &&
           (derived.head_name.empty() || household.head_name == derived.head_name) &&
           (derived.head_phone.empty() || household.phone == derived.head_phone);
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
        std::string normalized;
        {
            DbStatement residents(*conn, RESIDENTS_SQL);
            while (residents.step()) {
                normalize_house_no_into(residents.utf8(0), normalized);
                if (normalized == key) add_member(derived, residents);
            }
        }
        QList<qint64> matching;  // households of this key, in id order
        QList<bool> headless;
        {
            DbStatement households(*conn, HOUSEHOLDS_SQL);
            while (households.step()) {
                normalize_house_no_into(households.utf8(1), normalized);
                if (normalized == key) {
                    matching << households.value(0).toLongLong();
                    headless << households.utf8(3).empty();
                }
            }
        }
        if (derived.count > 0 && !matching.isEmpty()) {
            update_household(*conn, matching.first(), derived);
            log_line(QStringLiteral("更新居户 %1: %2人").arg(qs(key)).arg(derived.count));
        } else if (derived.count > 0) {
            DbStatement insert(*conn, INSERT_SQL);
            insert_household(insert, derived);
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
        if (const std::optional<int> unchanged = households_unchanged_since_derivation(*conn)) {
            stats.house_numbers = *unchanged;
            log_line(
                QStringLiteral("居民与居户自上次同步后未变，跳过: %1个门牌号").arg(*unchanged));
            return stats;
        }
        // Keys in order of their first resident: the order in which the one-by-one derivation
        // of resident_house_numbers() would first meet them, so inserted rows get the same ids.
        DerivationInput input = read_derivation_input(*conn);
        DerivedHouseholds& derived = input.derived;
        // The first household of each key is updated when that changes something; keys
        // without a household get one.
        for (const StoredHousehold& stored : input.stored) {
            DerivedHousehold* household = derived.find(stored.key);
            if (!household || household->has_household) continue;
            household->has_household = true;
            if (update_changes_nothing(stored, *household)) continue;
            update_household(*conn, stored.id, *household);
            ++stats.updated;
        }
        // Its own inserts would each run the change marker's trigger, only for the marker to be
        // set current below: the trigger is away meanwhile, as during a spreadsheet import.
        const bool inserts = std::any_of(derived.all().begin(), derived.all().end(),
                                         [](const DerivedHousehold& h) { return !h.has_household; });
        const bool marker_paused =
            inserts && pause_household_insert_marker(*conn, QStringLiteral("household"));
        {
            DbStatement insert(*conn, INSERT_SQL);
            for (const DerivedHousehold& household : derived.all())
                if (!household.has_household) {
                    insert_household(insert, household);
                    ++stats.inserted;
                }
        }
        if (marker_paused) resume_household_insert_marker(*conn, QStringLiteral("household"));
        stats.house_numbers = int(derived.all().size());
        mark_households_derived(*conn, stats.house_numbers);
        tx.commit();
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
