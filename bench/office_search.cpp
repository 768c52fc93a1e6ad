// The office folder search as the page runs it: one whole search of DIR for KEYWORD on a
// worker thread's function, every match described. Prints the number of files found.
#include "utilities/office_folder.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: office_search DIR KEYWORD\n");
        return 2;
    }
    std::atomic_bool cancel{false};
    const OfficeSearchOutcome outcome = search_office_files(
        QString::fromLocal8Bit(argv[1]), normalize_search_keyword(QString::fromLocal8Bit(argv[2])),
        cancel, [](QVector<FileMatch>) {});
    if (!outcome.ok) {
        std::fprintf(stderr, "%s\n", outcome.error.toLocal8Bit().constData());
        return 1;
    }
    std::printf("%d\n", outcome.found);
    return 0;
}
