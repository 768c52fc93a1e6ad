/*
 * Runs the command-line tool. An optional leading --data-dir, then a command, is matched against
 * the COMMANDS table, and the rest of the words are handed to that command's function. CliArgs
 * lets each command pull its options and flags out of its words before checking what remains.
 * Output follows one rule: cli_print_json writes a line of JSON to stdout, and cli_fail writes
 * "错误: message" to stderr and returns the exit code. An exception escaping a command becomes a
 * failure with its message and CLI_FAILED.
 */
#include "cli/cli.h"

#include "core/json_text.h"
#include "core/paths.h"

#include <QCoreApplication>
#include <cstdio>
#include <nlohmann/json.hpp>

namespace {
// One entry of the command table. The words must all match the start of the arguments, and usage
// is printed as one line of the help text.
struct CliCommand {
    QStringList words;  // "user", "add"
    const char* usage;
    int (*run)(CliArgs&);
};

// Entries are tried in this order and the first whose words prefix the arguments wins. The same
// order is used in the help text. "sync" is a single-word entry, so its subcommands are handled
// inside cli_sync_client.
const CliCommand COMMANDS[] = {
    {{"init"}, "init                      建立或升级数据库", cli_init},
    {{"info"}, "info                      版本、路径和各表记录数", cli_info},
    {{"user", "add"},
     "user add NAME --role admin|sub_user [--modules JSON列表]   新建账号，密码从标准输入读取",
     cli_user_add},
    {{"user", "list"}, "user list                 全部账号：角色、状态、授权模块", cli_user_list},
    {{"user", "set"},
     "user set NAME [--modules JSON列表] [--enable|--disable] [--password]   修改子账号，新密码从标准输入读取",
     cli_user_set},
    {{"user", "delete"}, "user delete NAME          删除子账号", cli_user_delete},
    {{"modules"}, "modules [show|set JSON列表|reset]   查看或设置左侧菜单显示的功能模块", cli_modules},
    {{"log"}, "log [--limit N] [--type 类型]   最新的操作日志（默认200条），新的在前", cli_log},
    {{"derive-households"}, "derive-households         由居民门牌号生成并更新居户档案",
     cli_derive_households},
    {{"resident-detail"}, "resident-detail ID         居民详情：字段、标签、家庭成员、迁出子女、家庭关系、身份证照片",
     cli_resident_detail},
    {{"list"},
     "list 模块名 [--keyword 关键词] [--user 用户] [--count] [--sql]   按页面的列和顺序列出登记表（制表符分隔）",
     cli_list},
    {{"import"},
     "import 模块名 FILE [--user 用户]     从 xlsx/CSV 批量导入（完全相同的行跳过），输出 JSON 结果",
     cli_import},
    {{"export"}, "export 模块名 FILE [--user 用户]     按页面的列导出全部记录（.csv 结尾为 CSV，否则 xlsx）",
     cli_export},
    {{"template"}, "template 模块名 FILE [--user 用户]   生成导入模板（.csv 结尾为 CSV，否则 xlsx）",
     cli_template},
    {{"read-table"},
     "read-table FILE [--sheet NAME]   CSV/xlsx/xls 表格或 docx 第一个表格，输出 JSON 二维数组",
     cli_read_table},
    {{"read-text"}, "read-text FILE            txt/md/csv/docx/doc/xlsx/xls/pdf 的纯文本", cli_read_text},
    {{"backup"}, "backup FILE               数据库的一致副本备份到 FILE", cli_backup},
    {{"restore"}, "restore FILE              检查后从数据库备份恢复（先备份当前数据库）", cli_restore},
    {{"export-all"}, "export-all FOLDER         全部启用模块导出为一个 xlsx，每个模块一个工作表",
     cli_export_all},
    {{"import-backup"},
     "import-backup PATH [--no-safety-copy]   从App的JSON全量备份（文件或文件夹）导入恢复，输出 JSON 结果",
     cli_import_backup},
    {{"serve"}, "serve [--port N] [--local-only]   运行局域网同步服务，Ctrl+C 停止", cli_serve},
    {{"sync-secret"}, "sync-secret [show|set VALUE]   查看或设置同步密钥", cli_sync_secret},
    {{"finance", "list"},
     "finance list [--dimension 日|周|月|季度] [--date YYYY-MM-DD] [--category 收入|支出] [--keyword K]   财务报表的期间、记录和三项合计（JSON）",
     cli_finance_list},
    {{"finance", "export"}, "finance export FILE [同上选项]   导出财务报表 CSV", cli_finance_export},
    {{"report", "list"}, "report list               报账单列表及三项合计（JSON）", cli_report_list},
    {{"report", "export"}, "report export ID FILE     按报账单模板导出 xlsx", cli_report_export},
    {{"sync"},
     "sync connect --master IP:PORT [--secret KEY] | sync pull [--user NAME] | sync download --master IP:PORT   子账号同步主账号",
     cli_sync_client},
    {{"dashboard"}, "dashboard [--user 用户]   首页内容：数据卡片及计数、合计、两个图表的指标、快捷入口、值班安排（JSON）",
     cli_dashboard},
    {{"form"}, "form list | show ID | export ID FILE | import ID FILE   自定义表单：列表、字段与数据(JSON)、导出、导入", cli_form},
    {{"ask"}, "ask \"问题\"                 向知禾提问，输出回答（JSON，出错信息在 message 中）", cli_ask},
    {{"knowledge"}, "knowledge add FILE [--name NAME] | list | search TEXT [--limit N] | delete NAME   知禾知识库：导入、列表、搜索、删除", cli_knowledge},
    {{"smart-import"}, "smart-import FILE [--register 模块名] [--dry-run]   智能导入：识别模块、字段映射、校验（JSON），不带 --dry-run 时导入有效行", cli_smart_import},
    {{"cert"}, "cert templates | add FILE NAME | issue TEMPLATE RESIDENT_NAME   开具证明：模板列表、上传模板、为居民开具（输出文件路径）", cli_cert},
    {{"smart-fill"}, "smart-fill FORM.docx OUTPUT [--applicant NAME]   智能分析填充申请表：识别申请人和表格，从登记表填充（JSON）", cli_smart_fill},
    {{"fill-template"}, "fill-template TEMPLATE OUTPUT [--register 模块名]   用登记表数据填充空白 Excel/Word 模板，输出填充结果（JSON）", cli_fill_template},
};

// Prints the header and then each command's usage line, indented by two spaces.
void print_usage(FILE* out) {
    std::fputs("用法: helintong-cli [--data-dir DIR] COMMAND ...\n命令:\n", out);
    for (const CliCommand& command : COMMANDS) std::fprintf(out, "  %s\n", command.usage);
}
}  // namespace

// Only the first occurrence of name is taken. The following word is the value even when it looks
// like another option, so "--limit --type" yields "--type". If name is the last word, nothing is
// removed and nullopt is returned.
std::optional<QString> CliArgs::take_option(const QString& name) {
    const int index = args.indexOf(name);
    if (index < 0 || index + 1 >= args.size()) return std::nullopt;
    const QString value = args.at(index + 1);
    args.remove(index, 2);
    return value;
}

// Removes every occurrence of the flag and reports whether there was at least one.
bool CliArgs::take_flag(const QString& name) { return args.removeAll(name) > 0; }

// The text is written as UTF-8 followed by a newline, and stdout is flushed, so the JSON is
// complete on the stream as soon as the call returns.
void cli_print_json(const nlohmann::ordered_json& value) {
    const QByteArray text = json_dumps(value).toUtf8();
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

int cli_fail(const QString& message, int code) {
    std::fprintf(stderr, "错误: %s\n", message.toUtf8().constData());
    return code;
}

// With no words, the usage goes to stderr with exit code 2; with --help or -h it goes to stdout
// with 0. --data-dir is recognized only as the very first word. For example, "--data-dir D user
// list" sets the override to D and continues with ["user", "list"].
int run_cli(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList words = app.arguments().mid(1);
    if (words.isEmpty() || words.first() == QStringLiteral("--help") ||
        words.first() == QStringLiteral("-h")) {
        print_usage(words.isEmpty() ? stderr : stdout);
        return words.isEmpty() ? CLI_USAGE : CLI_OK;
    }
    if (words.first() == QStringLiteral("--data-dir")) {
        if (words.size() < 2) return cli_fail(QStringLiteral("--data-dir 需要一个文件夹"), CLI_USAGE);
        set_data_dir_override(words.at(1));
        words = words.mid(2);
    }
    for (const CliCommand& command : COMMANDS) {
        // mid on a shorter list returns fewer words, so it cannot equal a longer command. For
        // example, ["user", "set", "li"] matches {"user", "set"} and the command gets ["li"].
        if (words.mid(0, command.words.size()) != command.words) continue;
        CliArgs args{words.mid(command.words.size())};
        try {
            // Any std::exception from a command is turned into a "错误:" line and CLI_FAILED instead
            // of ending the process.
            return command.run(args);
        } catch (const std::exception& e) {
            return cli_fail(QString::fromUtf8(e.what()));
        }
    }
    // No entry matched, so the full usage is printed and the words are echoed back in the error.
    print_usage(stderr);
    return cli_fail(QStringLiteral("未知命令: ") + words.join(QLatin1Char(' ')), CLI_USAGE);
}
