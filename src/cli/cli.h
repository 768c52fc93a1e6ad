#pragma once
// The command-line tool: a table of commands, each printing JSON on stdout and errors on
// stderr. Areas add their commands to the table in cli_dispatch.cpp.

#include <QString>
#include <QStringList>
#include <optional>
#include <nlohmann/json_fwd.hpp>

enum CliExit { CLI_OK = 0, CLI_FAILED = 1, CLI_USAGE = 2 };

// What a command gets: its own arguments (after the command words).
struct CliArgs {
    QStringList args;

    // Value of "--name VALUE"; empty when absent. Removes both words.
    std::optional<QString> take_option(const QString& name);
    bool take_flag(const QString& name);
};

void cli_print_json(const nlohmann::ordered_json& value);
// Prints "错误: message" on stderr and returns the failure code.
int cli_fail(const QString& message, int code = CLI_FAILED);

int run_cli(int argc, char** argv);

// One line from standard input, without echo when it is a terminal.
QString cli_read_password();
// Brings the database up to date and acts as the first administrator (CURRENT_USER), as the
// administrator's pages would for the logged-in administrator.
void cli_act_as_admin();

// Commands of the foundation.
int cli_init(CliArgs& args);
int cli_info(CliArgs& args);
int cli_user_add(CliArgs& args);

// Residents and households.
int cli_derive_households(CliArgs& args);
int cli_resident_detail(CliArgs& args);

// Commands of the registers.
int cli_list(CliArgs& args);

// Spreadsheet import, export and the import template of a register.
int cli_import(CliArgs& args);
int cli_export(CliArgs& args);
int cli_template(CliArgs& args);

// Smart import of a table file into the register its column titles point to.
int cli_smart_import(CliArgs& args);

// Office files.
int cli_read_table(CliArgs& args);
int cli_read_text(CliArgs& args);
// Commands of the LAN sync server.
int cli_serve(CliArgs& args);
int cli_sync_secret(CliArgs& args);
// The sub-account side: connect, pull, whole-database download.
int cli_sync_client(CliArgs& args);

// Headless administration: accounts, module settings and the operation log.
int cli_user_list(CliArgs& args);
int cli_user_set(CliArgs& args);
int cli_user_delete(CliArgs& args);
int cli_modules(CliArgs& args);
int cli_log(CliArgs& args);

// Database backup and restore, the export of every register and the app backup's import.
int cli_backup(CliArgs& args);
int cli_restore(CliArgs& args);
int cli_export_all(CliArgs& args);
int cli_import_backup(CliArgs& args);

// The finance ledger and the reimbursement reports.
int cli_finance_list(CliArgs& args);
int cli_finance_export(CliArgs& args);
int cli_report_list(CliArgs& args);
int cli_report_export(CliArgs& args);

// The home page's content for one account.
int cli_dashboard(CliArgs& args);

// Custom forms: list, show, export and import of a form's records.
int cli_form(CliArgs& args);

// The assistant: one question, its answer as JSON.
int cli_ask(CliArgs& args);
// The assistant's knowledge base: add, list, search, delete.
int cli_knowledge(CliArgs& args);
// Certificates: the templates, uploading one, issuing one for a resident.
int cli_cert(CliArgs& args);
// Smart filling of an application form: the analysis and the fill result as JSON.
int cli_smart_fill(CliArgs& args);
// Filling a blank spreadsheet or Word template from a register.
int cli_fill_template(CliArgs& args);
