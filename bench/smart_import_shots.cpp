// Pictures of the smart import dialog for a visual check: a recognised register with a row
// that fails the checks, the result after importing, and a file whose register was not
// recognised. Run under xvfb-run with an output folder:
// `xvfb-run -a build/bench/smart_import_shots /tmp/shots`. Throw-away data folder.
#include "core/schema.h"
#include "documents/smart_import_dialog.h"
#include "ui/prompts.h"

#include "shots.h"

#include <QPushButton>

int main(int argc, char** argv) {
    ShotsSession session(argc, argv, ShotTexts::QtTranslated);
    const QString& out = session.out;
    init_db();

    const QStringList headers{"姓名", "身份证号", "入党时间", "手机号码", "备注"};
    const DataRows rows{{"王建华", "11010519491231002X", "1975-07-01", "13800000001", "老党员"},
                        {"刘桂兰", "440304198506151237", "2003-07-01", "13800000002", ""},
                        {"陈志强", "44030419850615123", "2010-07-01", "1380000", ""},
                        {"赵秀英", "440304198506151238", "2015-07-01", "13800000004", ""},
                        {"孙立军", "320102200002293214", "2021-07-01", "13800000005", ""},
                        {"周文明", "52242519781103711X", "2022-07-01", "13800000006", ""}};
    SmartImportDialog recognised(QStringLiteral("/home/clerk/2024年党员名单.xlsx"), headers, rows);
    save_shot(&recognised, out, QStringLiteral("smart_import_recognised"));

    ScriptedPrompts script;
    script.default_answer = QMessageBox::Yes;
    recognised.findChild<QPushButton*>(QStringLiteral("btnSuccess"))->click();
    QTest::qWait(800);
    save_shot(&recognised, out, QStringLiteral("smart_import_done"), AfterShot::Hide);

    SmartImportDialog unknown(QStringLiteral("/home/clerk/会议记录.csv"),
                              {"会议日期", "参会人", "议题"},
                              {{"2024-03-01", "王建华", "春耕安排"}, {"2024-04-02", "刘桂兰", "道路维修"}});
    save_shot(&unknown, out, QStringLiteral("smart_import_unrecognised"), AfterShot::Hide);
    return 0;
}
