// Pictures of the tab "📋 模板填充" of "知禾智库" with a blank list loaded: the fields
// recognised, the mapping with matched and unmatched titles, the preview. Run under xvfb-run
// with an output folder: `xvfb-run -a build/bench/template_fill_shots /tmp/shots`.
#include "assistant/assistant_admin_page.h"
#include "core/database.h"
#include "core/schema.h"
#include "documents/template_fill_tab.h"
#include "office/xlsx_writer.h"

#include "shots.h"

#include <QPushButton>
#include <QTabWidget>

// Builds a residents table and a blank list workbook, then shows the template fill tab with that
// workbook loaded and previewed, and saves one picture of it.
int main(int argc, char** argv) {
    ShotsSession session(argc, argv, ShotTexts::QtTranslated);
    init_db();
    {
        // The connection is closed when this block ends.
        auto conn = open_db();
        // Three residents go in so the preview can match names. The third has empty bank fields.
        conn->exec(QStringLiteral(
            "INSERT INTO resident (name, idcard, gender, phone, house_no, bank_name, bank_card) "
            "VALUES ('张建国', '110101196505051234', '男', '13800000001', '幸福路1号', '农业银行', "
            "'6228480000000000011'), ('李秀英', '110101197002023456', '女', '13800000002', "
            "'幸福路2号', '信用社', '6217000000000000022'), ('王志强', '110101198808083457', '男', "
            "'13800000003', '幸福路5号', '', '')"));
    }
    const QString path = session.data_dir() + QStringLiteral("/2026年惠民补贴发放名单.xlsx");
    {
        // The sheet has a title merged across columns 0 to 7 in row 0, a unit line in row 1 and
        // eight column titles in row 2. Row 3 holds a single name under the second title.
        XlsxWriter book(path);
        const int sheet = book.add_sheet(QStringLiteral("发放名单"));
        book.merge(sheet, 0, 0, 0, 7, QStringLiteral("2026年度惠民补贴发放名单"));
        book.write_text(sheet, 1, 0, QStringLiteral("填报单位：禾村村委会"));
        const QStringList header = {"序号", "领款人姓名", "身份证号码", "手机号码", "开户银行",
                                    "银行账号", "补贴金额", "签字"};
        for (int c = 0; c < header.size(); ++c) book.write_text(sheet, 2, c, header[c]);
        book.write_text(sheet, 3, 1, QStringLiteral("张建国"));
        book.save(nullptr);
    }

    AssistantAdminPage page;
    page.resize(1100, 1000);
    // The tab is selected first, and then the template is loaded into it and previewed, all before
    // the page is shown.
    page.tabs->setCurrentWidget(page.template_tab);
    page.template_tab->load_template(path);
    page.template_tab->preview_button->click();
    save_shot(&page, session.out, QStringLiteral("template_fill_tab"));
    return 0;
}
