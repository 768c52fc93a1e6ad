// read-table and read-text: the office file layer from the command line.
#include "cli/cli.h"

#include "core/json_text.h"
#include "office/table_file.h"

#include <QFileInfo>
#include <cstdio>
#include <nlohmann/json.hpp>

int cli_read_table(CliArgs& args) {
    const auto sheet = args.take_option(QStringLiteral("--sheet"));
    if (args.args.size() != 1)
        return cli_fail(QStringLiteral("用法: read-table FILE [--sheet NAME]"), CLI_USAGE);
    QString error, note;
    const auto rows = read_table_file(args.args.first(), sheet.value_or(QString()), &error, &note);
    if (!rows) return cli_fail(error);
    if (!note.isEmpty()) std::fprintf(stderr, "提示: %s\n", note.toUtf8().constData());
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const QStringList& row : *rows) {
        nlohmann::ordered_json cells = nlohmann::ordered_json::array();
        for (const QString& cell : row) cells.push_back(to_std(cell));
        out.push_back(std::move(cells));
    }
    cli_print_json(out);
    return CLI_OK;
}

int cli_read_text(CliArgs& args) {
    if (args.args.size() != 1) return cli_fail(QStringLiteral("用法: read-text FILE"), CLI_USAGE);
    QString error;
    const auto text = read_text_file(args.args.first(), &error);
    if (!text) return cli_fail(error);
    const QByteArray utf8 = text->toUtf8();
    std::fwrite(utf8.constData(), 1, size_t(utf8.size()), stdout);
    std::fputc('\n', stdout);
    return CLI_OK;
}
