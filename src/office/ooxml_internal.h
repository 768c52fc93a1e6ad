#pragma once
// Shared pieces of the xlsx reader and the template editor. Included only by .cpp files of this
// folder (it brings pugixml in).

#include "office/xml_scanner.h"
#include "office/zip_package.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <pugixml.hpp>
#include <string>
#include <string_view>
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

// A part's bytes in a window that slides over it, for a scanner: a large part (a worksheet,
// the shared strings) is read piece by piece and never held whole.
class PartWindow {
public:
    explicit PartWindow(ZipPartReader& part) : m_part(&part) {}
    // A part already in memory (it must outlive the window): scanned where it is.
    explicit PartWindow(const QByteArray& whole);
    PartWindow(const PartWindow&) = delete;
    PartWindow& operator=(const PartWindow&) = delete;

    // The scanner over the window; valid after the first top_up().
    XmlScanner& xml() { return *m_xml; }
    // Makes at least `ahead` bytes not scanned yet lie in the window (fewer at the part's end),
    // so that a caller can read a common element straight from xml().rest(). False with the
    // reading's error.
    bool top_up(size_t ahead, QString* error);
    // After a failed scan: reads the rest of the part, and gives the reading's error if it
    // fails (a broken part is reported as such, before what its broken text did to the scan).
    QString reading_error();

private:
    ZipPartReader* m_part = nullptr;
    std::vector<char> m_buffer;
    size_t m_size = 0;
    bool m_complete = false;
    std::unique_ptr<XmlScanner> m_xml;
};

// The shared strings of a workbook as UTF-8 (Excel's escapes decoded), in one buffer.
class SharedStrings {
public:
    int size() const { return int(m_ends.size()); }
    std::string_view at(int index) const {
        const uint32_t begin = index == 0 ? 0 : m_ends[size_t(index) - 1];
        return std::string_view(m_bytes.data() + begin, m_ends[size_t(index)] - begin);
    }
    void clear();
    // Room for the items of a part of that many bytes (-1: unknown).
    void reserve(qint64 part_size);
    // The next item from its stored text (entities already expanded).
    void add(std::string_view stored);

private:
    std::string m_bytes;
    std::vector<uint32_t> m_ends;
};

bool load_shared_strings(const ZipPackage& package, const QString& part, SharedStrings& out,
                         QString* error);

// A string cell's text from its stored UTF-8: Excel's _xHHHH_ escapes decoded (see
// cell_text.h), bytes that are no UTF-8 replaced as QString::fromUtf8 does.
void append_cell_string(std::string_view stored, std::string& out);

// "AB12" -> column 27, row 11 (0-based); false when malformed or beyond the sheet's limits.
bool parse_cell_ref(std::string_view ref, int& row, int& column);
QString cell_ref(int row, int column);

// Walks the cells of a worksheet part in file order, giving each non-empty value's text as
// UTF-8 (valid during the call). A sink returning false stops the scan, which then gives false
// with no error text.
using CellSink = std::function<bool(int row, int column, std::string_view text)>;
bool scan_sheet_cells(PartWindow& window, const WorkbookInfo& info,
                      const SharedStrings& shared_strings, const CellSink& sink, QString* error);

}  // namespace ooxml
