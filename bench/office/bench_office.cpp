// Our side of the office benchmark.
//   bench_office read FILE        reads every cell of the active sheet as text, row by row
//   bench_office write OUT ROWS   writes ROWS x 12 text cells row by row
#include "office/xlsx_reader.h"
#include "office/xlsx_writer.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QString error;
    if (args.size() == 3 && args.at(1) == QStringLiteral("read")) {
        struct Counter : SheetRowSink {
            long long cells = 0;
            void row(int, const TextRow& row) override {
                for (int i = 0; i < row.size(); ++i) cells += !row.cell(i).empty();
            }
            bool restart() override {
                cells = 0;
                return true;
            }
        } counter;
        if (!read_xlsx_rows(args.at(2), QString(), counter, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        std::printf("%lld\n", counter.cells);
        return 0;
    }
    if (args.size() == 4 && args.at(1) == QStringLiteral("write")) {
        const int rows = args.at(3).toInt();
        XlsxWriter writer(args.at(2), true);
        const int sheet = writer.add_sheet(QStringLiteral("居民信息"));
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < 12; ++c)
                writer.write_text(sheet, r, c, QStringLiteral("居民%1-%2").arg(r).arg(c));
        if (!writer.save(&error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        return 0;
    }
    std::fprintf(stderr, "usage: bench_office read FILE | write OUT ROWS\n");
    return 2;
}
