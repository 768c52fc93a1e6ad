// read-table and read-text: the office file layer from the command line.
#include "cli/cli.h"

#include "office/table_file.h"
#include "sync/table_json.h"

#include <QFileInfo>
#include <cstdio>

namespace {
// The JSON array of rows written as the rows come, in the form cli_print_json gives: the output
// never holds more than a row.
class JsonRowsOut {
public:
    void add(const TextRow& row) {
        m_line.assign(m_rows++ == 0 ? "[[" : ", [");
        for (int i = 0; i < row.size(); ++i) {
            if (i) m_line += ", ";
            const std::string_view text = row.cell(i);
            append_json_string(m_line, text.data(), text.size());
        }
        m_line += ']';
        std::fwrite(m_line.data(), 1, m_line.size(), stdout);
    }
    void finish() {
        std::fputs(m_rows == 0 ? "[]\n" : "]\n", stdout);
        std::fflush(stdout);
    }

private:
    qint64 m_rows = 0;
    std::string m_line;
};
}  // namespace

int cli_read_table(CliArgs& args) {
    const auto sheet = args.take_option(QStringLiteral("--sheet"));
    if (args.args.size() != 1)
        return cli_fail(QStringLiteral("用法: read-table FILE [--sheet NAME]"), CLI_USAGE);
    QString error, note;
    JsonRowsOut out;
    if (!read_table_file_rows(args.args.first(), sheet.value_or(QString()), &error, &note,
                              [&out](const TextRow& row) { out.add(row); }))
        return cli_fail(error);
    if (!note.isEmpty()) std::fprintf(stderr, "提示: %s\n", note.toUtf8().constData());
    out.finish();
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
