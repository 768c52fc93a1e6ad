// The home page's data without widgets: the stored configuration and its fallbacks, which
// cards, metrics, shortcuts and duty lines a viewer gets, the village map's stored value and
// its geometry, and the command-line view of it all.
#include "core/session.h"
#include "core/database.h"
#include "core/module_registry.h"
#include "core/schema.h"
#include "dashboard/dashboard_config.h"
#include "dashboard/dashboard_data.h"
#include "dashboard/village_map.h"
#include "support/test_env.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Writes one sys_config row. REPLACE overwrites a key that is already present, so storing a key
// again keeps only the last value.
void store(const QString& key, const QString& value) {
    auto conn = open_db();
    conn->exec(QStringLiteral("REPLACE INTO sys_config (key, value) VALUES (?, ?)"), {key, value});
}

// Every registered module name except MODULE, in registry order. It serves as an enabled-module
// list or an account list that lacks exactly that module.
QStringList all_but(const QString& module) {
    QStringList names = module_names();
    names.removeAll(module);
    return names;
}

// Reduces visible cards to their catalogue ids, so a case compares choice and order only, not
// counts or labels.
QStringList ids_of(const QList<StatCard>& cards) {
    QStringList ids;
    for (const StatCard& card : cards) ids << card.card.id;
    return ids;
}

// A real PNG encoded by Qt, 4 × 2 pixels. It is used where a stored map value must carry an image
// that decodes.
QByteArray tiny_png() {
    QImage image(4, 2, QImage::Format_RGB32);
    image.fill(Qt::green);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// Bitwise CRC-32, as PNG chunks use. The register starts at all ones and each byte is folded in
// low bit first. `0u - (crc & 1u)` is all ones when the low bit is set and zero otherwise, so the
// polynomial is XORed in only then. The result is inverted.
quint32 crc32(const QByteArray& bytes) {
    quint32 crc = 0xFFFFFFFFu;
    for (char byte : bytes) {
        crc ^= quint8(byte);
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Four bytes, most significant first, as PNG writes lengths, sizes and CRCs: 0x01020304 gives 01
// 02 03 04.
QByteArray big_endian(quint32 value) {
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i) bytes[i] = char(value >> (24 - 8 * i));
    return bytes;
}

// A valid 1-bit grey PNG of that size, all black: tiny on disk however large it is.
QByteArray blank_png(quint32 width, quint32 height) {
    // A PNG chunk is the data length, the type, the data, then a CRC taken over type and data but
    // not over the length.
    const auto chunk = [](const QByteArray& type, const QByteArray& data) {
        return big_endian(quint32(data.size())) + type + data + big_endian(crc32(type + data));
    };
    const QByteArray header =
        big_endian(width) + big_endian(height) + QByteArray("\x01\x00\x00\x00\x00", 5);
    // Each row is one filter byte plus the pixels packed eight to a byte, rounded up. For 20000 ×
    // 20000 that is 20000 × (1 + 2500) = 50,020,000 zero bytes, which compress to a small stream.
    const QByteArray rows(qsizetype(height) * (1 + (width + 7) / 8), '\0');
    // qCompress puts the length before the zlib stream a PNG holds.
    const QByteArray pixels = qCompress(rows, 9).mid(4);
    // The signature comes first, then header, pixel data and an empty end chunk, in the order a
    // decoder reads them.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", pixels) +
           chunk("IEND", QByteArray());
}

// A mark with only type and position set. Every other field, image_coords included, keeps
// MapMark's default.
MapMark point_mark(const QString& type, double x, double y) {
    MapMark mark;
    mark.type = type;
    mark.x = x;
    mark.y = y;
    return mark;
}

// A two-corner mark (rectangle, circle, line) built on point_mark.
MapMark shape(const QString& type, double x, double y, double x2, double y2) {
    MapMark mark = point_mark(type, x, y);
    mark.x2 = x2;
    mark.y2 = y2;
    return mark;
}
}  // namespace

class TestDashboardData : public QObject {
    Q_OBJECT

private slots:
    void stored_configuration_over_the_defaults_data();
    void stored_configuration_over_the_defaults();
    void saved_values_read_back_in_their_stored_form();
    void cards_a_viewer_sees_data();
    void cards_a_viewer_sees();
    void counts_total_and_chart_metrics();
    void shortcuts_skip_what_the_viewer_may_not_open();
    void duty_lines_newest_first_with_placeholders();
    void stored_map_values_that_do_not_read_data();
    void stored_map_values_that_do_not_read();
    void old_marks_become_fractions_of_the_image();
    void topmost_mark_is_hit_first();
    void zoom_keeps_the_point_under_the_mouse_and_stops_at_its_limits();
    void uploaded_images_are_scaled_down_or_refused();
    void command_line_shows_a_sub_accounts_home_page();
};

// Each row names stored sys_config values and the configuration expected back. The last four rows
// show that one unreadable value makes every field fall back, even a field whose own stored value
// was valid, such as a per-row count of 6.
void TestDashboardData::stored_configuration_over_the_defaults_data() {
    QTest::addColumn<QVariantMap>("stored");
    QTest::addColumn<QStringList>("cards");
    QTest::addColumn<int>("per_row");
    QTest::addColumn<int>("basic_group_per_row");
    const QStringList all = dashboard_card_ids();
    // The defaults are every catalogue card, 4 shortcuts per row, and 4 per row in the first
    // group.
    QTest::newRow("nothing stored") << QVariantMap() << all << 4 << 4;
    QTest::newRow("empty values count as missing")
        << QVariantMap{{"dashboard_cards", ""}, {"shortcuts_per_row", ""}} << all << 4 << 4;
    QTest::newRow("lists taken as stored, unknown ids too")
        << QVariantMap{{"dashboard_cards", R"(["fund", "nope"])"}, {"shortcuts_per_row", "6"}}
        << QStringList{"fund", "nope"} << 6 << 4;
    // "3" given as a string is accepted as a count. 外地 is not one of the configured groups, so it
    // is dropped rather than appended.
    QTest::newRow("group counts as text, unknown groups ignored")
        << QVariantMap{{"group_per_row", R"({"基础数据": "3", "外地": 9})"}} << all << 4 << 3;
    QTest::newRow("cards not JSON: every default")
        << QVariantMap{{"dashboard_cards", "[resident"}, {"shortcuts_per_row", "6"}} << all << 4
        << 4;
    QTest::newRow("cards an object: every default")
        << QVariantMap{{"dashboard_cards", R"({"a": 1})"}, {"shortcuts_per_row", "6"}} << all << 4
        << 4;
    QTest::newRow("group count that is text: every default")
        << QVariantMap{{"dashboard_cards", R"(["fund"])"},
                       {"group_per_row", R"({"基础数据": "三"})"}}
        << all << 4 << 4;
    QTest::newRow("per-row count that is text: every default")
        << QVariantMap{{"dashboard_cards", R"(["fund"])"}, {"shortcuts_per_row", "four"}} << all
        << 4 << 4;
}

// store writes each value as text, and the read must prefer those values over the defaults. The
// stored rows are compared again afterwards to show that reading never rewrites them.
void TestDashboardData::stored_configuration_over_the_defaults() {
    // The fetched variable is named stored and hides the namespace-scope helper of the same name,
    // so the read-back checks below call it as ::stored.
    QFETCH(QVariantMap, stored);
    QFETCH(QStringList, cards);
    QFETCH(int, per_row);
    QFETCH(int, basic_group_per_row);
    TestDataDir dir;
    init_db();
    for (auto it = stored.begin(); it != stored.end(); ++it) store(it.key(), it.value().toString());
    const DashboardConfig config = get_dashboard_config();
    QCOMPARE(config.cards, cards);
    QCOMPARE(config.shortcuts_per_row, per_row);
    QCOMPARE(config.group_per_row.first(),
             qMakePair(QStringLiteral("基础数据"), basic_group_per_row));
    // group_per_row keeps a fixed order of five groups whatever is stored, with 基础数据 first.
    QCOMPARE(config.group_per_row.size(), 5);
    // A failed read leaves what is stored as it was.
    for (auto it = stored.begin(); it != stored.end(); ++it)
        QCOMPARE(::stored(QStringLiteral("SELECT value FROM sys_config WHERE key = ?"), {it.key()}),
                 it.value().toString());
}

// Saving writes only the given fields. Cards, shortcuts, group counts and the per-row count are
// stored as JSON text, and an empty group list as {}. bar_opts, left unset, still reads as the
// default.
void TestDashboardData::saved_values_read_back_in_their_stored_form() {
    TestDataDir dir;
    init_db();
    DashboardConfigUpdate update;
    update.cards = QStringList{"party_member", "resident"};
    update.shortcuts = QStringList{"居民信息"};
    update.group_per_row = QList<QPair<QString, int>>();
    update.shortcuts_per_row = 4;
    QVERIFY(save_dashboard_config(update));
    const QString sql = QStringLiteral("SELECT value FROM sys_config WHERE key = ?");
    QCOMPARE(::stored(sql, {"shortcut_modules"}), QStringLiteral("[\"居民信息\"]"));
    QCOMPARE(::stored(sql, {"group_per_row"}), QStringLiteral("{}"));
    QCOMPARE(::stored(sql, {"shortcuts_per_row"}), QStringLiteral("4"));
    const DashboardConfig config = get_dashboard_config();
    QCOMPARE(config.cards, (QStringList{"party_member", "resident"}));
    QCOMPARE(config.bar_opts, dashboard_card_ids());  // not given: still the default

    // The title is trimmed before it is stored. An all-blank title deletes the row instead of
    // storing an empty string, so the reader falls back to 村居布局.
    QVERIFY(set_village_map_title(QStringLiteral("  东村  ")));
    QCOMPARE(village_map_title(), QStringLiteral("东村"));
    QVERIFY(set_village_map_title(QStringLiteral("   ")));
    QCOMPARE(::stored(QStringLiteral("SELECT COUNT(*) FROM sys_config WHERE key = "
                                     "'village_map_title'")),
             QStringLiteral("0"));
    QCOMPARE(village_map_title(), QStringLiteral("村居布局"));
}

// Rows give the configured cards, the enabled modules, whether the viewer is the administrator,
// and the account's module list. Visible cards keep the configured order, stop at eight, and skip
// ids whose module is disabled, absent from a sub-account's list, or not in the catalogue.
void TestDashboardData::cards_a_viewer_sees_data() {
    QTest::addColumn<QStringList>("configured");
    QTest::addColumn<QStringList>("enabled");
    QTest::addColumn<bool>("admin");
    QTest::addColumn<QStringList>("account");
    QTest::addColumn<QStringList>("expected");
    const QStringList all = dashboard_card_ids();
    // With all 22 configured and every module enabled, the cut at eight keeps the first eight in
    // catalogue order.
    QTest::newRow("22 cards: the first eight")
        << all << module_names() << true << QStringList()
        << QStringList{"resident",     "household",    "student",    "elderly",
                       "death_report", "party_member", "low_income", "disabled"};
    // With 学生管理 disabled the student card drops out. special_support, ninth in the catalogue, then
    // takes the eighth place.
    QTest::newRow("third module disabled: the ninth moves in")
        << all << all_but("学生管理") << true << QStringList()
        << QStringList{"resident",     "household",  "elderly",  "death_report",
                       "party_member", "low_income", "disabled", "special_support"};
    QTest::newRow("sub-account without 党员管理")
        << QStringList{"resident", "party_member", "fund"} << module_names() << false
        << all_but("党员管理") << QStringList{"resident", "fund"};
    QTest::newRow("the administrator ignores the account list")
        << QStringList{"party_member"} << module_names() << true << QStringList()
        << QStringList{"party_member"};
    // fund2 is not a catalogue id and is dropped like nope, so only fund remains.
    QTest::newRow("unknown ids skipped") << QStringList{"nope", "fund", "fund2"} << module_names()
                                         << true << QStringList() << QStringList{"fund"};
}

// Only the choice and order of cards is checked here. The TableCounter is therefore built on
// nullptr, and the cards' counts are not examined.
void TestDashboardData::cards_a_viewer_sees() {
    QFETCH(QStringList, configured);
    QFETCH(QStringList, enabled);
    QFETCH(bool, admin);
    QFETCH(QStringList, account);
    QFETCH(QStringList, expected);
    DashboardConfig config = default_dashboard_config();
    config.cards = configured;
    TableCounter no_database(nullptr);
    // The braces build the viewer from enabled modules, administrator flag and account list, in
    // that order.
    QCOMPARE(ids_of(visible_stat_cards(config, {enabled, admin, account}, no_database)), expected);
}

// The database holds three residents, one party member, and no fund table at all. The sub-account
// may open 居民信息 and 资金账户, so party_member is configured but not shown as a card.
void TestDashboardData::counts_total_and_chart_metrics() {
    TestDataDir dir;
    init_db();
    {
        auto conn = open_db();
        for (int i = 0; i < 3; ++i)
            conn->exec(QStringLiteral("INSERT INTO resident (name) VALUES (?)"), {i});
        conn->exec(QStringLiteral("INSERT INTO party_member (name) VALUES ('甲')"));
        conn->exec(QStringLiteral("DROP TABLE fund"));
    }
    store("dashboard_cards", R"(["resident", "fund", "party_member"])");
    store("bar_chart_options", R"(["nope", "party_member", "fund"])");
    const Session sub = make_session("组员", "sub_user", R"(["居民信息", "资金账户"])", 2);
    const DashboardData data = load_dashboard(dashboard_viewer(sub));
    // total sums the shown cards only: 3 residents + 0 for the missing fund table = 3. The party
    // member is not counted.
    QCOMPARE(ids_of(data.cards), (QStringList{"resident", "fund"}));
    QCOMPARE(data.cards.at(0).count, qint64(3));
    QCOMPARE(data.cards.at(1).count, qint64(0));  // the table is gone
    QCOMPARE(data.total, qint64(3));
    // The charts ignore the account; colours follow the position in the stored list.
    QCOMPARE(data.bar.size(), 2);
    // The unknown id nope is dropped from the bar, yet party_member keeps colour 1 and fund colour
    // 2. Colours are taken by index in the stored list, where nope holds index 0.
    QCOMPARE(data.bar.at(0).label, QStringLiteral("党员"));
    QCOMPARE(data.bar.at(0).count, qint64(1));
    QCOMPARE(data.bar.at(0).color, SOFT_COLORS().at(1));
    QCOMPARE(data.bar.at(1).color, SOFT_COLORS().at(2));
    QCOMPARE(data.pie.size(), 22);                         // nothing stored: every card
    QCOMPARE(data.pie.at(21).color, SOFT_COLORS().at(0));  // position 21 wraps round
    // The pie is not empty because resident counts 3 and party_member 1. A list whose only metric
    // counts 0 is empty.
    QVERIFY(!pie_is_empty(data.pie));
    QVERIFY(pie_is_empty(QList<ChartMetric>{{"fund", "资金账户", 0, "#000000"}}));
}

// Stored shortcuts are filtered by what the viewer may open. 党员管理 is missing from the account and
// 不存在 is no module, which leaves 低保户 and 村组管理 in stored order.
void TestDashboardData::shortcuts_skip_what_the_viewer_may_not_open() {
    DashboardConfig config = default_dashboard_config();
    config.shortcuts = QStringList{"党员管理", "不存在", "低保户", "村组管理"};
    const QList<ShortcutTile> tiles =
        visible_shortcuts(config, {module_names(), false, all_but("党员管理")});
    QCOMPARE(tiles.size(), 2);
    QCOMPARE(tiles.at(0).module, QStringLiteral("低保户"));
    // The tile colour comes from 低保户's index 2 in the stored list, not from its place among the
    // tiles shown.
    QCOMPARE(tiles.at(0).color, SHORTCUT_COLORS().at(2));
    QCOMPARE(tiles.at(0).icon, QStringLiteral("🏷️"));
    QCOMPARE(tiles.at(1).icon, QStringLiteral("📌"));
    // For the administrator the account list is ignored. With 低保户 disabled, 党员管理 and 村组管理 remain,
    // again two tiles.
    QVERIFY(visible_shortcuts(config, {all_but("低保户"), true, {}}).size() == 2);
}

// Twelve rows are inserted and the roster shows the ten newest. The last row inserted comes first,
// 周1 and 周2 drop off, and 周3 ends the list.
void TestDashboardData::duty_lines_newest_first_with_placeholders() {
    TestDataDir dir;
    init_db();
    {
        auto conn = open_db();
        for (int i = 1; i <= 11; ++i)
            conn->exec(QStringLiteral("INSERT INTO duty_schedule (duty_time, duty_person) "
                                      "VALUES (?, ?)"),
                       {QStringLiteral("周%1").arg(i), QStringLiteral("人%1").arg(i)});
        conn->exec(
            QStringLiteral("INSERT INTO duty_schedule (duty_time, duty_person, position, "
                           "phone) VALUES ('', NULL, '书记', '138')"));
    }
    DutyRoster roster = duty_roster();
    QVERIFY(roster.error.isEmpty());
    QCOMPARE(roster.lines.size(), 10);
    // The twelfth row has an empty time and a NULL person, shown as 未设置 and -. Its position and
    // phone are appended because they are set; rows 1–11 have neither, and their lines carry only
    // time and person.
    QCOMPARE(roster.lines.at(0), QStringLiteral("📅 未设置  👤 -  (书记)  📞 138"));
    QCOMPARE(roster.lines.at(1), QStringLiteral("📅 周11  👤 人11"));
    QCOMPARE(roster.lines.last(), QStringLiteral("📅 周3  👤 人3"));
    {
        auto conn = open_db();
        conn->exec(QStringLiteral("DROP TABLE duty_schedule"));
    }
    // With the table gone the roster gives no lines and an error text naming the table, instead of
    // failing.
    roster = duty_roster();
    QVERIFY(roster.lines.isEmpty());
    QVERIFY2(roster.error.contains("duty_schedule"), qPrintable(roster.error));
}

// Rows give a stored map text, whether it reads at all, whether an image survives, and the types
// of the marks kept. Only a JSON object reads. Within it, a bad image is dropped without dropping
// the marks, and each malformed mark is skipped on its own.
void TestDashboardData::stored_map_values_that_do_not_read_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("reads");
    QTest::addColumn<bool>("has_image");
    QTest::addColumn<QStringList>("mark_types");
    const QString png = QString::fromLatin1(tiny_png().toBase64());
    QTest::newRow("not JSON") << "{broken" << false << false << QStringList();
    QTest::newRow("a list") << "[]" << false << false << QStringList();
    QTest::newRow("image and marks")
        << QStringLiteral(R"({"image_base64": "%1", "annotations": [{"type": "line", "x": 0.1,
           "y": 0.2, "x2": 0.3, "y2": 0.4, "coord_type": "image"}]})")
               .arg(png)
        << true << true << QStringList{"line"};
    QTest::newRow("broken Base64 image: none, marks kept")
        << R"({"image_base64": "@@not base64@@", "annotations": [{"type": "text", "x": 1, "y": 2}]})"
        << true << false << QStringList{"text"};
    QTest::newRow("Base64 of something that is no image")
        << R"({"image_base64": "aGVsbG8gd29ybGQ=", "annotations": []})" << true << false
        << QStringList();
    // Skipped here are a line without x2/y2, an x given as text, a mark with no type, an unknown
    // type, a freehand point with text, and a bare string. The rectangle with a textual width is
    // kept, so a bad optional field does not discard its mark.
    QTest::newRow("marks missing keys or with text for numbers are skipped")
        << R"({"annotations": [{"type": "line", "x": 1, "y": 2},
              {"type": "annotation", "x": "10", "y": 5},
              {"x": 1, "y": 1},
              {"type": "hexagon", "x": 1, "y": 1},
              {"type": "freehand", "points": [[1, "a"]]},
              "not an object",
              {"type": "rectangle", "x": 1, "y": 2, "x2": 3, "y2": 4, "width": "wide"},
              {"type": "freehand", "points": [[1, 2], [3, 4]]}]})"
        << true << false << QStringList{"rectangle", "freehand"};
}

// Each value that reads is also written back by village_map_json and parsed again. The second
// parse must give equal marks and identical image bytes.
void TestDashboardData::stored_map_values_that_do_not_read() {
    QFETCH(QString, text);
    QFETCH(bool, reads);
    QFETCH(bool, has_image);
    QFETCH(QStringList, mark_types);
    const auto data = parse_village_map(text);
    QCOMPARE(bool(data), reads);
    // A value that does not read yields nothing, so there are no fields to check.
    if (!data) return;
    QCOMPARE(!data->image_png.isEmpty(), has_image);
    QStringList types;
    for (const MapMark& mark : data->marks) types << mark.type;
    QCOMPARE(types, mark_types);
    // What reads is written back in the same form and reads the same.
    const auto again = parse_village_map(village_map_json(*data));
    QVERIFY(again);
    QVERIFY(again->marks == data->marks);
    QCOMPARE(again->image_png, data->image_png);
}

void TestDashboardData::old_marks_become_fractions_of_the_image() {
    // Without an image the display rectangle is the canvas: pixels and canvas fractions both
    // become fractions of the canvas.
    QList<MapMark> marks = {point_mark("text", 100, 50), point_mark("annotation", 0.5, 0.75)};
    MapMark freehand;
    freehand.type = QStringLiteral("freehand");
    freehand.points = {{40, 20}, {0.5, 0.5}, {200, 100}};
    marks << freehand;
    // Clearing image_coords marks these as legacy marks, which is what convert_legacy_marks acts
    // on.
    for (MapMark& mark : marks) mark.image_coords = false;
    const QSizeF canvas(400, 200);
    convert_legacy_marks(marks, canvas, map_display_rect(canvas, QSizeF()));
    // Pixel (100, 50) on a 400 × 200 canvas becomes (100 / 400, 50 / 200) = (0.25, 0.25), and the
    // mark is flagged as relative to the image.
    QCOMPARE(marks.at(0).x, 0.25);
    QCOMPARE(marks.at(0).y, 0.25);
    QVERIFY(marks.at(0).image_coords);
    // Small coordinates such as (0.5, 0.75) are read as canvas fractions. Here the canvas is the
    // display rectangle, so they stay (0.5, 0.75).
    QCOMPARE(QPointF(marks.at(1).x, marks.at(1).y), QPointF(0.5, 0.75));
    // The freehand mark becomes a straight line of width 2. It runs from its first point, (40, 20)
    // / (400, 200) = (0.1, 0.1), to its last, (200, 100) / (400, 200) = (0.5, 0.5).
    QCOMPARE(marks.at(2).type, QStringLiteral("line"));
    QCOMPARE(QPointF(marks.at(2).x, marks.at(2).y), QPointF(0.1, 0.1));
    QCOMPARE(QPointF(marks.at(2).x2, marks.at(2).y2), QPointF(0.5, 0.5));
    QCOMPARE(marks.at(2).width, 2);

    // With an image of 200 × 100 on a 400 × 400 canvas the image covers 800 × 400 from x -200:
    // the canvas centre is the image centre, the canvas's left edge a quarter into the image.
    const QRectF display = map_display_rect(QSizeF(400, 400), QSizeF(200, 100));
    // The image is scaled to cover the canvas: 400 / 100 = 4 against 400 / 200 = 2, so 4 wins.
    // That gives 800 × 400, centred at x = (400 − 800) / 2 = −200.
    QCOMPARE(display, QRectF(-200, 0, 800, 400));
    QList<MapMark> on_image = {point_mark("text", 200, 200), point_mark("text", 0.0001, 0.5)};
    for (MapMark& mark : on_image) mark.image_coords = false;
    convert_legacy_marks(on_image, QSizeF(400, 400), display);
    // Canvas pixel (200, 200) lies at ((200 + 200) / 800, 200 / 400) = (0.5, 0.5) of the image.
    QCOMPARE(QPointF(on_image.at(0).x, on_image.at(0).y), QPointF(0.5, 0.5));
    // Canvas fraction (0.0001, 0.5) is pixel (0.04, 200), which is 200.04 / 800 ≈ 0.25005 across
    // the image, within 1e-3 of 0.25.
    QVERIFY(qAbs(on_image.at(1).x - 0.25) < 1e-3);
    // A mark already relative to the image is left alone.
    QList<MapMark> kept = {point_mark("text", 0.3, 0.3)};
    // point_mark leaves image_coords at its default. This mark comes out unconverted, so that
    // default counts as image-relative.
    convert_legacy_marks(kept, QSizeF(400, 400), display);
    QCOMPARE(kept.at(0).x, 0.3);
}

// Marks are fractions of the image, so on a 400 × 200 display at the origin (0.5, 0.5) is pixel
// (200, 100). When several marks are hit, the one later in the list wins whatever its type: index
// 1 is the box in the first call and the dot in the second.
void TestDashboardData::topmost_mark_is_hit_first() {
    const QRectF display(0, 0, 400, 200);
    const MapMark dot = point_mark("annotation", 0.5, 0.5);      // (200, 100)
    const MapMark box = shape("rectangle", 0.4, 0.4, 0.6, 0.6);  // 160..240, 80..120
    QCOMPARE(hit_test_marks({dot, box}, display, {200, 100}), 1);
    QCOMPARE(hit_test_marks({box, dot}, display, {200, 100}), 1);
    // Tolerances: a dot 28 px wide and 18 px high either side; a box grown by 8.
    QCOMPARE(hit_test_marks({dot}, display, {227.9, 117.9}), 0);
    QCOMPARE(hit_test_marks({dot}, display, {228, 100}), -1);
    QCOMPARE(hit_test_marks({dot}, display, {200, 118}), -1);
    QCOMPARE(hit_test_marks({box}, display, {248, 128}), 0);
    QCOMPARE(hit_test_marks({box}, display, {249, 100}), -1);
    // A reversed box is the same box.
    QCOMPARE(hit_test_marks({shape("circle", 0.6, 0.6, 0.4, 0.4)}, display, {165, 85}), 0);
    MapMark freehand;
    freehand.type = QStringLiteral("freehand");
    freehand.points = {{0.1, 0.1}, {0.9, 0.9}};
    // A freehand mark is hit near its points, not along the stroke. (48, 28) lies 8 px right of
    // and 8 px below its first point (40, 20). (200, 100) lies on the straight path from (40, 20)
    // to (360, 180) and misses.
    QCOMPARE(hit_test_marks({freehand}, display, {48, 28}), 0);
    QCOMPARE(hit_test_marks({freehand}, display, {200, 100}), -1);  // between its points
}

// Each step multiplies the zoom by 1.15 and moves the pan so that the image point under the mouse
// stays put. A step that would pass 10 or 0.2 is clamped to that limit, and a step taken from the
// limit returns nothing.
void TestDashboardData::zoom_keeps_the_point_under_the_mouse_and_stops_at_its_limits() {
    const QSizeF canvas(400, 300), image(800, 400);
    const QPointF mouse(300, 60);
    MapView view;
    const QPointF before = to_image_fraction(mouse, map_display_rect(canvas, image));
    auto zoomed = zoom_map_at(view, 3, mouse, canvas, image);
    QVERIFY(zoomed);
    // Three steps give 1.15³ ≈ 1.5209.
    QVERIFY(qAbs(zoomed->zoom - 1.15 * 1.15 * 1.15) < 1e-9);
    const QPointF after =
        to_image_fraction(mouse, map_display_rect(canvas, image, zoomed->zoom, zoomed->pan));
    QVERIFY(qAbs(after.x() - before.x()) < 1e-9 && qAbs(after.y() - before.y()) < 1e-9);

    // 40 steps are more than enough, since 1.15 to the 17th (about 10.76) already exceeds 10. The
    // loop ends as soon as a step is refused.
    for (int i = 0; i < 40 && zoomed; ++i) {
        view = *zoomed;
        zoomed = zoom_map_at(view, 1, mouse, canvas, image);
    }
    QCOMPARE(view.zoom, 10.0);
    QVERIFY(!zoom_map_at(view, 1, mouse, canvas, image));
    // Going down, about 28 steps (ln 50 / ln 1.15) lead from 10 to 0.2. The remaining calls are
    // refused and leave view unchanged.
    for (int i = 0; i < 60; ++i)
        if (auto out = zoom_map_at(view, -1, mouse, canvas, image)) view = *out;
    QCOMPARE(view.zoom, 0.2);
    QVERIFY(!zoom_map_at(view, -1, mouse, canvas, image));
    // With no image there is nothing to zoom, even from the default view.
    QVERIFY(!zoom_map_at(MapView(), 1, mouse, canvas, QSizeF()));  // no image: no zoom
}

// map_image_png_from_file returns either PNG bytes no larger than MAX_MAP_IMAGE_SIDE on a side, or
// empty bytes for a file it refuses.
void TestDashboardData::uploaded_images_are_scaled_down_or_refused() {
    QTemporaryDir dir;
    QImage wide(MAX_MAP_IMAGE_SIDE * 2, 10, QImage::Format_RGB32);
    wide.fill(Qt::blue);
    const QString wide_path = dir.filePath("wide.png");
    QVERIFY(wide.save(wide_path));
    QImage read;
    QVERIFY(read.loadFromData(map_image_png_from_file(wide_path)));
    // An image of 2 × MAX by 10, scaled to MAX wide, has its height halved to 5, so the aspect
    // ratio is kept.
    QCOMPARE(read.size(), QSize(MAX_MAP_IMAGE_SIDE, 5));

    QFile text(dir.filePath("map.png"));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("this is no picture");
    text.close();
    QVERIFY(map_image_png_from_file(text.fileName()).isEmpty());
    // 20000 × 20000 pixels in some 50 kB on disk.
    const QString huge = dir.filePath("huge.png");
    QFile huge_file(huge);
    QVERIFY(huge_file.open(QIODevice::WriteOnly));
    huge_file.write(blank_png(20000, 20000));
    huge_file.close();
    // This valid image of 20000 × 20000 is refused outright rather than scaled down like the wide
    // one.
    QVERIFY(map_image_png_from_file(huge).isEmpty());
}

// Runs the built command-line program as a child process against the test data directory and reads
// its JSON output.
void TestDashboardData::command_line_shows_a_sub_accounts_home_page() {
    TestDataDir dir;
    init_db();
    {
        auto conn = open_db();
        // The sub-account may open 低保户 and 居民信息. The data holds two low-income rows and one duty
        // line.
        conn->exec(QStringLiteral("INSERT INTO sys_user (username, password, role, "
                                  "enabled_modules) VALUES ('组员', 'x', 'sub_user', ?)"),
                   {R"(["低保户", "居民信息"])"});
        conn->exec(QStringLiteral("INSERT INTO low_income (name) VALUES ('甲'), ('乙')"));
        conn->exec(
            QStringLiteral("INSERT INTO duty_schedule (duty_time, duty_person) "
                           "VALUES ('周一', '王五')"));
    }
    QProcess cli;
    cli.start(built_program(QStringLiteral("helintong-cli")),
              {"--data-dir", dir.data_dir(), "dashboard", "--user", "组员"});
    QVERIFY(cli.waitForFinished(30000));
    QCOMPARE(cli.exitCode(), 0);
    const QJsonObject out = QJsonDocument::fromJson(cli.readAllStandardOutput()).object();
    QCOMPARE(out["role"].toString(), QStringLiteral("sub_user"));
    const QJsonArray cards = out["cards"].toArray();
    QCOMPARE(cards.size(), 2);
    // Cards follow catalogue order, resident before low_income, although the account lists 低保户
    // first. total is 0 residents + 2 = 2.
    QCOMPARE(cards.at(0)["id"].toString(), QStringLiteral("resident"));
    QCOMPARE(cards.at(1)["label"].toString(), QStringLiteral("低保户"));
    QCOMPARE(cards.at(1)["count"].toInt(), 2);
    QCOMPARE(out["total"].toInt(), 2);
    // Charts ignore the account. With nothing stored the bar lists all 22 metrics, and pie entry 6
    // is low_income, seventh in the catalogue after resident, household, student, elderly,
    // death_report and party_member.
    QCOMPARE(out["bar_chart"].toArray().size(), 22);
    QCOMPARE(out["pie_chart"].toArray().at(6)["count"].toInt(), 2);
    QCOMPARE(out["shortcuts"].toArray(), (QJsonArray{"居民信息", "低保户"}));
    QCOMPARE(out["duty"].toArray(), QJsonArray{"📅 周一  👤 王五"});

    // An unknown user ends with exit code 1 and an error text naming the user.
    cli.start(built_program(QStringLiteral("helintong-cli")),
              {"--data-dir", dir.data_dir(), "dashboard", "--user", "nobody"});
    QVERIFY(cli.waitForFinished(30000));
    QCOMPARE(cli.exitCode(), 1);
    QVERIFY(QString::fromUtf8(cli.readAllStandardError()).contains("nobody"));
}

QTEST_GUILESS_MAIN(TestDashboardData)
#include "tst_dashboard_data.moc"
