#pragma once
// Shared pieces of the xlsx reader and the template editor. Included only by .cpp files of this
// folder (it brings pugixml in).

#include "office/zip_package.h"

#include <QString>
#include <QVector>
#include <functional>
#include <pugixml.hpp>
#include <vector>

namespace ooxml {

// Element name without its namespace prefix; some writers use "x:" prefixes throughout.
const char* local_name(const pugi::xml_node& node);
pugi::xml_node child(const pugi::xml_node& node, const char* local);
// Attribute by local name ("r:id" matches "id" only when asked with the prefix-free name
// and no unprefixed attribute of that name exists).
pugi::xml_attribute attribute(const pugi::xml_node& node, const char* local);

constexpr qint64 MAX_TREE_PART_BYTES = 48LL * 1024 * 1024;
// Parses a part of the package; false with an error naming the part.
bool load_xml(const ZipPackage& package, const QString& part, pugi::xml_document& doc,
              QString* error, unsigned options = pugi::parse_default);

struct Relationship {
    QString id;
    QString type;    // the last path segment of the type URI ("worksheet", "styles", ...)
    QString target;  // resolved part name; empty for external targets
};
// The relationships of one part (none when it has no relationships file).
QList<Relationship> relationships(const ZipPackage& package, const QString& part);
// The main part named by the package's root relationships (officeDocument), or empty.
QString main_part(const ZipPackage& package);

// Checks a file's first bytes: an OLE container (old .xls/.doc or an encrypted OOXML file)
// gives a clear message instead of "not a zip file".
QString ole_container_message(const QString& path, const QString& expected);

struct WorkbookInfo {
    struct Sheet {
        QString name;
        QString part;
    };
    QString workbook_part;
    QList<Sheet> sheets;
    int active = 0;
    bool date1904 = false;
    QString shared_strings_part;
    std::vector<char> date_styles;  // per cell format index: shows a date or time
};

bool load_workbook_info(const ZipPackage& package, WorkbookInfo& info, QString* error);
bool load_shared_strings(const ZipPackage& package, const QString& part, QVector<QString>& out,
                         QString* error);

// "AB12" -> column 27, row 11 (0-based); false when malformed or beyond the sheet's limits.
bool parse_cell_ref(std::string_view ref, int& row, int& column);
QString cell_ref(int row, int column);

// Walks the cells of a worksheet part in order, giving each non-empty value as text.
using CellSink = std::function<void(int row, int column, const QString& text)>;
bool scan_sheet_cells(const QByteArray& xml, const WorkbookInfo& info,
                      const QVector<QString>& shared_strings, const CellSink& sink, QString* error);
// The same over a part that is still arriving: `more` waits until more than `have` bytes are
// there and gives their count and whether the part is finished; it returns false when the
// bytes stop short of the part, and the scan then ends with false and no error text.
using MoreBytes = std::function<bool(size_t have, size_t& size, bool& finished)>;
bool scan_sheet_cells(const char* data, const MoreBytes& more, const WorkbookInfo& info,
                      const QVector<QString>& shared_strings, const CellSink& sink, QString* error);

}  // namespace ooxml
