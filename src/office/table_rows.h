#pragma once
// A table read from a file: rows of cell texts from the first row on. Rows are as long as
// their last non-empty cell (a caller treats a missing cell as empty text); empty rows between
// filled ones are kept so that row numbers match the file.

#include <QList>
#include <QStringList>

using TableRows = QList<QStringList>;
