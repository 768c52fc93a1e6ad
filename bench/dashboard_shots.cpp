// Pictures of the home page with data, the page "首页设置" and the village map editor with marks:
// run under xvfb-run with an output folder, e.g.
// `xvfb-run -a build/bench/dashboard_shots /tmp/shots`. Uses a throw-away data folder and the
// chart plugin beside the program (HLT_TEST_PLUGIN_DIR may name another folder).
#include "core/database.h"
#include "core/schema.h"
#include "dashboard/dashboard_settings_page.h"
#include "dashboard/home_page.h"
#include "dashboard/village_map.h"
#include "dashboard/village_map_canvas.h"
#include "dashboard/village_map_dialog.h"
#include "dashboard/village_map_widget.h"

#include "shots.h"

#include <QBuffer>
#include <QPainter>

namespace {
// A made-up village plan: fields, two roads, houses and a pond.
QByteArray village_plan() {
    // Draws on a 1200 × 800 canvas: six field plots along the bottom, a pond at the top right, and
    // two crossing roads drawn as 34-pixel-wide lines. A 3 × 5 grid of 70 × 60 houses spans x 60
    // to 510 and y 70 to 350 at the top left.
    QImage image(1200, 800, QImage::Format_RGB32);
    image.fill(QColor("#cfe3b4"));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor("#b7d59a"));
    for (int i = 0; i < 6; ++i) painter.drawRect(60 + i * 190, 520, 160, 230);
    painter.setBrush(QColor("#9ec5e8"));
    painter.drawEllipse(QRect(880, 90, 220, 140));
    // The roads are drawn after the fields, so the vertical road at x 560 (543 to 577 wide) paints
    // over the third plot, which spans x 440 to 600.
    painter.setPen(QPen(QColor("#f4f1e8"), 34));
    painter.drawLine(0, 430, 1200, 430);
    painter.drawLine(560, 0, 560, 800);
    painter.setPen(QPen(QColor("#8d6e63"), 2));
    painter.setBrush(QColor("#f0e0c8"));
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 5; ++col) painter.drawRect(60 + col * 95, 70 + row * 110, 70, 60);
    painter.end();
    // The PNG is written into a byte array through a QBuffer, so no file is created.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// Builds a map mark with font size 12 and line width 2. Every position passed to it in this file
// lies between 0 and 1.
MapMark mark(const char* type, double x, double y, double x2, double y2, const char* text,
             const char* color) {
    MapMark m;
    m.type = QString::fromUtf8(type);
    m.x = x;
    m.y = y;
    m.x2 = x2;
    m.y2 = y2;
    m.text = QString::fromUtf8(text);
    m.color = QString::fromUtf8(color);
    m.font_size = 12;
    m.width = 2;
    return m;
}

// Inserts rows with only the owner set into each register, so the home page's counts have numbers;
// for example, resident gets 1268 rows. That is 2107 inserts in all, inside one transaction that
// is committed once.
void fill_registers() {
    auto conn = open_db();
    const QList<QPair<const char*, int>> rows = {
        {"resident", 1268},     {"household", 352},   {"student", 187},   {"elderly", 96},
        {"death_report", 12},   {"party_member", 58}, {"low_income", 41}, {"disabled", 37},
        {"special_support", 9}, {"veteran", 26},      {"dispute", 14},    {"todo_list", 7}};
    DbTransaction transaction(*conn);
    for (const auto& [table, count] : rows)
        for (int i = 0; i < count; ++i)
            conn->exec(QStringLiteral("INSERT INTO %1 (owner) VALUES ('admin')")
                           .arg(QString::fromUtf8(table)));
    // Four duty rows are added, one of them with every field empty.
    conn->exec(
        QStringLiteral("INSERT INTO duty_schedule (duty_time, duty_person, position, phone) VALUES "
                       "('2026-12-12 周六', '李卫东', '村支书', '13800001111'), "
                       "('2026-12-13 周日', '王秀兰', '妇女主任', '13900002222'), "
                       "('2026-12-14 周一', '张建国', '村主任', ''), ('', '', '', '')"));
    transaction.commit();
    // The map is stored after the commit, outside the transaction. Its seven marks include
    // annotation twice and one each of rectangle, text, arrow, circle and line.
    store_village_map({village_plan(),
                       {mark("annotation", 0.18, 0.2, 0, 0, "村委会", "#EA4335"),
                        mark("annotation", 0.82, 0.2, 0, 0, "荷花塘", "#1565C0"),
                        mark("rectangle", 0.04, 0.64, 0.5, 0.95, "", "#2E7D32"),
                        mark("text", 0.08, 0.61, 0, 0, "高标准农田", "#2E7D32"),
                        mark("arrow", 0.62, 0.75, 0.5, 0.56, "", "#FF6F00"),
                        mark("circle", 0.72, 0.08, 0.94, 0.31, "", "#1565C0"),
                        mark("line", 0.0, 0.5, 1.0, 0.5, "", "#795548")}});
    // Gives the map its title in the system configuration.
    conn->exec(QStringLiteral(
        "REPLACE INTO sys_config (key, value) VALUES ('village_map_title', '幸福村平面图')"));
}
}  // namespace

int main(int argc, char** argv) {
    ShotsSession session(argc, argv, ShotTexts::QtTranslated);
    // The plugin folder is set only when the caller has not set one. The default is the bin folder
    // next to the program's own folder.
    if (qEnvironmentVariableIsEmpty("HLT_TEST_PLUGIN_DIR"))
        qputenv("HLT_TEST_PLUGIN_DIR",
                (QCoreApplication::applicationDirPath() + QStringLiteral("/../bin")).toUtf8());
    init_db();
    fill_registers();

    // At its smallest, and as the window shows it on a 1920 × 1080 screen (80 % of the screen,
    // less the sidebar and the top bar).
    HomePage home(QStringLiteral("禾邻通"));
    home.resize(1100, 680);
    save_shot(&home, session.out, QStringLiteral("home_page_smallest"));
    home.resize(1316, 800);
    save_shot(&home, session.out, QStringLiteral("home_page"));

    DashboardSettingsPage settings;
    settings.resize(1400, 1900);
    save_shot(&settings, session.out, QStringLiteral("dashboard_settings"));

    // The editor is built on the home page's own map canvas, so the home page must exist first.
    // Select mode is set so the picture shows no drawing tool active.
    VillageMapFullScreenDialog editor(home.village_map->canvas);
    editor.resize(1300, 820);
    editor.canvas->set_draw_mode(QStringLiteral("select"));
    save_shot(&editor, session.out, QStringLiteral("village_map_editor"));
    return 0;
}
