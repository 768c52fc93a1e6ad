// Pictures of the residents area for a visual check: the resident detail with tags, family
// and photos, the supporters dialog, the group and tag pages. Run under xvfb-run with an
// output folder: `xvfb-run -a build/bench/residents_shots /tmp/shots`. Throw-away data folder.
#include "core/database.h"
#include "core/module_registry.h"
#include "core/schema.h"
#include "records/record_detail.h"
#include "records/register_table_model.h"
#include "residents/family_lookup_pages.h"
#include "residents/group_manage_page.h"
#include "residents/household_page.h"
#include "residents/id_card_photos.h"
#include "residents/resident_detail_dialog.h"
#include "residents/resident_page.h"
#include "residents/supporters_dialog.h"
#include "residents/tag_manage_page.h"
#include "shell/main_win.h"
#include "shell/sidebar.h"
#include "ui/app_style.h"

#include "shots.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

namespace {

// Draws a 428x270 image in one colour with white 28-point text in the middle, saves it under dir
// and returns the full path, which save_id_card_photo takes below.
QString card_image(const QString& dir, const QString& name, const QColor& color,
                   const QString& text) {
    QImage image(428, 270, QImage::Format_RGB32);
    image.fill(color);
    QPainter painter(&image);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPointSize(28);
    painter.setFont(font);
    painter.drawText(image.rect(), Qt::AlignCenter, text);
    painter.end();
    const QString path = dir + QLatin1Char('/') + name;
    image.save(path);
    return path;
}
}  // namespace

int main(int argc, char** argv) {
    ShotsSession session(argc, argv, ShotTexts::QtTranslated);
    const QString& out = session.out;
    init_db();
    {
        // The connection lives only in this block, so its scope ends before any page or dialog is
        // built.
        auto conn = open_db();
        // House numbers '三号', '3号' and '3 号' are spelled differently within one family. The last
        // resident has group_id '0' and no grid worker. The low-income rows, the party member
        // (under another name) and the veterans link to residents by idcard or name. The moved-out
        // child and the family relation refer to household ids 2 and 5.
        conn->exec_script(QStringLiteral(
            "INSERT INTO village_groups (group_name, leader, phone, remark, created_at) VALUES "
            "('第一村民组', '张建国', '13800000001', '河东片', '2024-03-01 09:00:00'),"
            "('第二村民组', '李秀英', '13800000002', '', '2024-03-01 09:05:00'),"
            "('第三村民组', '', '', '新建', '2024-05-12 14:30:00');"
            "INSERT INTO resident (name, idcard, gender, birth_date, phone, house_no, relation, "
            "family_count, grid_worker, group_id) VALUES "
            "('王建华', '430101196505120011', '男', '1965-05-12', '13900000001', '三号', '户主', "
            "'4', '赵网格', '1'),"
            "('刘桂兰', '430101196708230022', '女', '1967-08-23', '13900000002', '3号', '配偶', "
            "'4', '赵网格', '1'),"
            "('王小明', '430101199203150033', '男', '1992-03-15', '13900000003', '3 号', '子', "
            "'4', '赵网格', '1'),"
            "('王小红', '430101201506060044', '女', '2015-06-06', '', '3号', '孙女', '4', "
            "'赵网格', '2'),"
            "('李四', '430101198001010055', '男', '1980-01-01', '13900000005', '5号', '户主', "
            "'1', '', '0');"
            "INSERT INTO low_income (name, idcard, phone, address, level, amount, "
            "person_count, approve_date, cert_no) VALUES "
            "('刘桂兰', '430101196708230022', '13900000002', '东街3号', 'A类', '650', '4', "
            "'2024-05-01', 'DB2024101'),"
            "('李四', '430101198001010055', '13900000005', '东街5号', 'B类', '420', '1', "
            "'2024-06-15', 'DB2024102');"
            "INSERT INTO party_member (name, idcard) VALUES ('别名', '430101196708230022');"
            "INSERT INTO elderly (name) VALUES ('刘桂兰');"
            "INSERT INTO veteran (name, idcard) VALUES ('王建华', '1'), ('李四', '2');"
            "INSERT INTO active_soldier (name) VALUES ('王小明');"
            "INSERT INTO moved_out_children (name, gender, phone, current_address, household_id, "
            "household_name, relation) VALUES ('王小芳', '女', '13700000001', '长沙市岳麓区', "
            "'2', '刘桂兰', '女儿');"
            "INSERT INTO family_relations (household_id_1, household_name_1, household_id_2, "
            "household_name_2, relation_type, description) VALUES ('2', '刘桂兰', '5', '李四', "
            "'兄妹', '同村');"));
    }
    // Both photos are stored for resident 2, the one the detail dialog opens: the front as PNG and
    // the back as JPEG.
    save_id_card_photo(2, IdCardSide::Front,
                       card_image(session.data_dir(), QStringLiteral("front.png"),
                                  QColor(70, 130, 180), QStringLiteral("正面")));
    save_id_card_photo(2, IdCardSide::Back,
                       card_image(session.data_dir(), QStringLiteral("back.jpg"),
                                  QColor(46, 139, 87), QStringLiteral("反面")));
    {
        ResidentDetailDialog detail(2);
        save_shot(&detail, out, QStringLiteral("resident_detail"), AfterShot::Hide);
        // The bottom shot is taken only if the dialog has a scroll area; the edit shot follows
        // after toggle_edit() in either case.
        if (auto* scroll = detail.findChild<QScrollArea*>()) {
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
            save_shot(&detail, out, QStringLiteral("resident_detail_bottom"), AfterShot::Hide);
        }
        detail.toggle_edit();
        save_shot(&detail, out, QStringLiteral("resident_detail_edit"), AfterShot::Hide);
    }
    {
        // Two supporters come in as JSON, one with an empty idcard. Searching "王" and picking
        // result 0 puts a selected search result into the picture.
        SupportersManagerDialog supporters(QStringLiteral(
            R"([{"name": "王小明", "idcard": "430101199203150033", "relation": "儿子"}, )"
            R"({"name": "王小芳", "idcard": "", "relation": "女儿"}])"));
        supporters.search_edit()->setText(QStringLiteral("王"));
        supporters.search();
        supporters.select_result(0);
        save_shot(&supporters, out, QStringLiteral("supporters"), AfterShot::Hide);
    }
    {
        const ModuleEntry* module = find_module(QStringLiteral("村组管理"));
        GroupManagePage page(module->name, module->columns, module->table);
        page.resize(1100, 600);
        save_shot(&page, out, QStringLiteral("groups_page"), AfterShot::Hide);
        // Group 1 is the first group inserted above, named to match.
        GroupMemberDialog members(1, QStringLiteral("第一村民组"));
        save_shot(&members, out, QStringLiteral("group_members"), AfterShot::Hide);
        GroupEditDialog edit(1);
        save_shot(&edit, out, QStringLiteral("group_edit"), AfterShot::Hide);
    }
    {
        TagManagePage page;
        page.resize(1000, 760);
        save_shot(&page, out, QStringLiteral("tags_page"), AfterShot::Hide);
    }
    {
        const ModuleEntry* module = find_module(QStringLiteral("居民信息"));
        ResidentPage page(module->name, module->columns, module->table);
        page.resize(1280, 520);
        save_shot(&page, out, QStringLiteral("residents_page"), AfterShot::Hide);
    }
    {
        // The households page derives its rows from the residents above.
        struct Page : HouseholdPage {
            using HouseholdPage::build_extra_detail_content;
            using HouseholdPage::HouseholdPage;
        };
        // Page exists only to make build_extra_detail_content callable from here and to inherit
        // HouseholdPage's constructors.
        const ModuleEntry* module = find_module(QStringLiteral("居户档案"));
        Page page(module->name, module->columns, module->table);
        page.resize(1100, 420);
        save_shot(&page, out, QStringLiteral("households_page"), AfterShot::Hide);
        // Every household row's detail is loaded, and only those whose detail holds 门牌号 = 三号 are
        // pictured. All of them share one file name, so a later match overwrites an earlier one.
        for (int row = 0; row < page.model->rowCount(); ++row) {
            const auto id = page.model->row_id(row);
            const DetailValues values = load_detail_values(page.table_name, page.columns, *id);
            if (!values.detail_data.contains(
                    qMakePair(QStringLiteral("门牌号"), QStringLiteral("三号"))))
                continue;
            PageDetailDialog detail(page.title, values.detail_data);
            // The page's extra household content is added into the dialog's own layout after the
            // dialog is built from the same detail data.
            page.build_extra_detail_content(values.detail_data, detail.content_layout());
            detail.resize(760, 900);
            save_shot(&detail, out, QStringLiteral("household_detail"), AfterShot::Hide);
        }
    }
    {
        // Family members are looked up by the second resident's idcard.
        FamilyMemberDialog family(QStringLiteral("430101196708230022"));
        save_shot(&family, out, QStringLiteral("family_members"), AfterShot::Hide);
    }
    {
        // The two residents pages inside the main window, for comparing the frame around them.
        MainWin window(QStringLiteral("admin"), QStringLiteral("admin"), QVariant(), 1);
        // WA_DeleteOnClose is off because the window is a stack object that must outlive any
        // close.
        window.setAttribute(Qt::WA_DeleteOnClose, false);
        window.resize(1440, 860);
        window.switch_to_page_by_name(QStringLiteral("居民信息"));
        save_shot(&window, out, QStringLiteral("main_residents"), AfterShot::Hide);
        window.switch_to_page_by_name(QStringLiteral("居户档案"));
        save_shot(&window, out, QStringLiteral("main_households"), AfterShot::Hide);

        // The register pages at office screen sizes: every toolbar label must be whole.
        const QList<QPair<QString, QString>> pages = {
            {QStringLiteral("居民信息"), QStringLiteral("residents")},
            {QStringLiteral("低保户"), QStringLiteral("low_income")},
            {QStringLiteral("居户档案"), QStringLiteral("households")}};
        // Three sizes times three pages give nine shots, named for example fit_residents_1024x700.
        for (const QSize size : {QSize(1024, 700), QSize(1280, 800), QSize(1920, 1080)}) {
            window.resize(size);
            for (const auto& [name, file] : pages) {
                window.switch_to_page_by_name(name);
                save_shot(
                    &window, out,
                    QStringLiteral("fit_%1_%2x%3").arg(file).arg(size.width()).arg(size.height()),
                    AfterShot::Hide);
            }
        }
        window.resize(1024, 700);
        // The sidebar is folded for one shot at the smallest size and unfolded again afterwards,
        // so the export step below runs with it open.
        window.sidebar->set_collapsed(true, false);
        window.switch_to_page_by_name(QStringLiteral("低保户"));
        save_shot(&window, out, QStringLiteral("fit_low_income_1024x700_folded"), AfterShot::Hide);
        window.sidebar->set_collapsed(false, false);

        // The export's file dialog, pictured from inside its own event loop and then closed.
        QTimer::singleShot(1500, [out] {
            if (QWidget* dialog = QApplication::activeModalWidget()) {
                dialog->grab().save(out + QStringLiteral("/export_dialog.png"));
                dialog->close();
            }
        });
        // Only the first visible button with the text 导出表格 is clicked; the break stops any second
        // dialog from opening.
        for (QPushButton* button : window.findChildren<QPushButton*>())
            if (button->text() == QStringLiteral("导出表格") && button->isVisible()) {
                button->click();
                break;
            }
    }
    return 0;
}
