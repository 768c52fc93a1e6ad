/*
 * Edits an existing xlsx package in memory. Each sheet that gets a write is parsed once with
 * pugixml and kept, and cells are found or created in it in row and column order. rows() rescans
 * either the edited document or the stored part, so values written so far are seen. save()
 * serializes the edited sheets, sets fullCalcOnLoad in the workbook and drops the calculation
 * chain when a formula was overwritten. It then hands the changed parts to write_package_copy.
 * open must succeed first, and it resets all state.
 */
#include "office/xlsx_template.h"

#include "office/cell_text.h"
#include "office/ooxml_internal.h"

#include <cstring>
#include <map>
#include <sstream>

namespace {
// Keeps whitespace-only text (a cell of blanks) and the XML declaration as they were.
constexpr unsigned PARSE_OPTIONS =
    pugi::parse_default | pugi::parse_ws_pcdata | pugi::parse_declaration;
}  // namespace

struct XlsxTemplate::Impl {
    QString path;
    ZipPackage package;
    ooxml::WorkbookInfo info;
    ooxml::SharedStrings shared_strings;
    // Sheets that were written, parsed once.
    std::map<int, std::unique_ptr<pugi::xml_document>> edited;
    std::map<int, std::map<int, pugi::xml_node>> row_index;  // sheet → row number → <row>
    // Set by clear_value when a cell's formula goes; save then drops the calculation chain.
    bool formula_removed = false;

    // Returns the parsed sheet, loading and caching it on first use. The document stays owned by
    // edited, so the raw pointer stays valid while the Impl lives. A cached sheet skips the range
    // check because only valid indices get cached.
    pugi::xml_document* sheet_doc(int sheet, QString* error) {
        auto it = edited.find(sheet);
        if (it != edited.end()) return it->second.get();
        if (sheet < 0 || sheet >= info.sheets.size()) {
            if (error) *error = QStringLiteral("没有第 %1 个工作表").arg(sheet + 1);
            return nullptr;
        }
        auto doc = std::make_unique<pugi::xml_document>();
        if (!ooxml::load_xml(package, info.sheets.at(sheet).part, *doc, error, PARSE_OPTIONS))
            return nullptr;
        // A sheet without sheetData has nowhere to put rows, so it is refused before being cached.
        if (!ooxml::child(doc->document_element(), "sheetData")) {
            if (error) *error = QStringLiteral("工作表缺少 sheetData");
            return nullptr;
        }
        pugi::xml_document* raw = doc.get();
        edited.emplace(sheet, std::move(doc));
        return raw;
    }

    // The <c> element of a cell, created in row and column order when missing.
    pugi::xml_node cell(int sheet, int row, int column, QString* error) {
        // The limits are Excel's grid of 1048576 rows and 16384 columns, counted here from 0.
        if (row < 0 || row >= 1048576 || column < 0 || column >= 16384) {
            if (error) *error = QStringLiteral("单元格位置超出范围");
            return {};
        }
        pugi::xml_document* doc = sheet_doc(sheet, error);
        if (!doc) return {};
        const pugi::xml_node worksheet = doc->document_element();
        // The used range is widened before the row is looked up, even when the cell already
        // exists. widen_dimension leaves it unchanged when the cell is already inside.
        widen_dimension(worksheet, row, column);
        pugi::xml_node data = ooxml::child(worksheet, "sheetData");
        // Element names keep the prefix the file uses ("x:row" in some writers).
        const std::string prefix = [&] {
            const std::string name = data.name();
            const size_t colon = name.find(':');
            return colon == std::string::npos ? std::string() : name.substr(0, colon + 1);
        }();
        // Row elements by number, read once per sheet: a form filled row by row would otherwise
        // walk the whole sheet for every cell written.
        std::map<int, pugi::xml_node>& rows = row_index[sheet];
        // Built only while empty. A sheet with no rows is scanned again each time and finds
        // nothing; once built, the index is kept current by the emplace below.
        if (rows.empty()) {
            int last_row = -1;
            for (pugi::xml_node r = data.first_child(); r; r = r.next_sibling()) {
                if (r.type() != pugi::node_element ||
                    std::strcmp(ooxml::local_name(r), "row") != 0)
                    continue;
                const pugi::xml_attribute attr = r.attribute("r");
                // A row without an r attribute follows the previous one: after r="3" (index 2), an
                // unnumbered row gets index 3.
                last_row = attr ? attr.as_int() - 1 : last_row + 1;
                rows.emplace(last_row, r);
            }
        }
        pugi::xml_node row_node;
        // lower_bound finds the row itself or the first later one. A new row goes before that
        // later row so the rows stay ascending: with rows 0 and 5 present, writing row 2 inserts
        // <row r="3"> before row 5.
        const auto next = rows.lower_bound(row);
        if (next != rows.end() && next->first == row) {
            row_node = next->second;
        } else {
            row_node = next != rows.end()
                           ? data.insert_child_before((prefix + "row").c_str(), next->second)
                           : data.append_child((prefix + "row").c_str());
            row_node.append_attribute("r") = row + 1;
            rows.emplace_hint(next, row, row_node);
        }
        // Spans are a hint for readers; a new cell may fall outside them.
        row_node.remove_attribute("spans");
        int last_column = -1;
        for (pugi::xml_node c = row_node.first_child(); c; c = c.next_sibling()) {
            if (c.type() != pugi::node_element || std::strcmp(ooxml::local_name(c), "c") != 0)
                continue;
            // A cell without r takes the column after the previous cell, the same rule as for
            // rows.
            int r = row, col = last_column + 1;
            const pugi::xml_attribute attr = c.attribute("r");
            if (attr) ooxml::parse_cell_ref(attr.value(), r, col);
            last_column = col;
            if (col == column) return c;
            // Cells are in column order, so the first later cell marks where the new one belongs:
            // with cells in columns 1 and 3, writing column 2 inserts before the column-3 cell.
            if (col > column) {
                pugi::xml_node created = row_node.insert_child_before((prefix + "c").c_str(), c);
                created.append_attribute("r") = ooxml::cell_ref(row, column).toUtf8().constData();
                return created;
            }
        }
        // With no later cell, the new cell goes last in the row.
        pugi::xml_node created = row_node.append_child((prefix + "c").c_str());
        created.append_attribute("r") = ooxml::cell_ref(row, column).toUtf8().constData();
        return created;
    }

    // Some readers (openpyxl in read-only mode) stop at the sheet's recorded used range, so a
    // cell written outside it widens the range.
    static void widen_dimension(const pugi::xml_node& worksheet, int row, int column) {
        pugi::xml_node dimension = ooxml::child(worksheet, "dimension");
        // A sheet without a dimension, or with a ref that does not parse, is left alone.
        if (!dimension) return;
        pugi::xml_attribute ref = dimension.attribute("ref");
        const QString text = QString::fromUtf8(ref.value());
        int r1 = 0, c1 = 0, r2 = 0, c2 = 0;
        const QStringList parts = text.split(QLatin1Char(':'));
        if (!ooxml::parse_cell_ref(parts.first().toStdString(), r1, c1)) return;
        // A single-cell ref is taken as both corners.
        if (parts.size() < 2 || !ooxml::parse_cell_ref(parts.at(1).toStdString(), r2, c2)) {
            r2 = r1;
            c2 = c1;
        }
        // Example: ref A1:C5 covers rows 0–4 and columns 0–2. Writing row 9, column 1 keeps the
        // top-left corner and the columns, and moves the bottom edge to row 9.
        const int nr1 = std::min(r1, row), nc1 = std::min(c1, column);
        const int nr2 = std::max(r2, row), nc2 = std::max(c2, column);
        // Unchanged bounds leave the attribute's bytes as they were.
        if (nr1 == r1 && nc1 == c1 && nr2 == r2 && nc2 == c2) return;
        const QString widened =
            ooxml::cell_ref(nr1, nc1) + QLatin1Char(':') + ooxml::cell_ref(nr2, nc2);
        ref.set_value(widened.toUtf8().constData());
    }

    void clear_value(pugi::xml_node c) {
        // The style attribute stays; value, formula and inline text go.
        c.remove_attribute("t");
        // The next sibling is taken before the removal so the walk can go on.
        for (pugi::xml_node n = c.first_child(); n;) {
            const pugi::xml_node next = n.next_sibling();
            const char* name = ooxml::local_name(n);
            if (std::strcmp(name, "f") == 0) formula_removed = true;
            if (std::strcmp(name, "v") == 0 || std::strcmp(name, "f") == 0 ||
                std::strcmp(name, "is") == 0)
                c.remove_child(n);
            n = next;
        }
    }

    // Excel reports a file as damaged when its calculation chain names a cell that no longer
    // holds a formula; without the chain it rebuilds one on opening.
    bool drop_calc_chain(QList<QPair<QString, QByteArray>>& parts, QStringList& removed,
                         QString* error) {
        const QString rels_name = package_rels_of(info.workbook_part);
        QString chain;
        // The chain is found through the workbook's relationships; without one there is nothing to
        // remove.
        for (const ooxml::Relationship& r : ooxml::relationships(package, info.workbook_part))
            if (r.type == QStringLiteral("calcChain")) chain = r.target;
        if (chain.isEmpty()) return true;
        pugi::xml_document rels;
        if (!ooxml::load_xml(package, rels_name, rels, error, PARSE_OPTIONS)) return false;
        pugi::xml_node root = rels.document_element();
        // Every relationship whose Type ends in /calcChain is removed, and the workbook's rels
        // part is rewritten whole.
        for (pugi::xml_node rel = root.first_child(); rel;) {
            const pugi::xml_node next = rel.next_sibling();
            if (QString::fromUtf8(ooxml::attribute(rel, "Type").value())
                    .endsWith(QStringLiteral("/calcChain")))
                root.remove_child(rel);
            rel = next;
        }
        std::ostringstream rels_out;
        rels.save(rels_out, "", pugi::format_raw | pugi::format_no_declaration);
        parts.append({rels_name, QByteArray::fromStdString(rels_out.str())});
        const QString types_name = QStringLiteral("[Content_Types].xml");
        pugi::xml_document types;
        // The content-type override for the chain is dropped too; its PartName is the chain path
        // with a leading slash. Without a readable types part this step is skipped.
        if (package.has(types_name) &&
            ooxml::load_xml(package, types_name, types, error, PARSE_OPTIONS)) {
            pugi::xml_node types_root = types.document_element();
            const QString part_name = QLatin1Char('/') + chain;
            for (pugi::xml_node o = types_root.first_child(); o;) {
                const pugi::xml_node next = o.next_sibling();
                if (QString::fromUtf8(ooxml::attribute(o, "PartName").value()) == part_name)
                    types_root.remove_child(o);
                o = next;
            }
            std::ostringstream types_out;
            types.save(types_out, "", pugi::format_raw | pugi::format_no_declaration);
            parts.append({types_name, QByteArray::fromStdString(types_out.str())});
        }
        // The chain path goes into the removed list that save passes to write_package_copy.
        removed << chain;
        return true;
    }

    // The prefix of the cell's own name, such as "x:" for "x:c", so that new children match it.
    static std::string prefix_of(const pugi::xml_node& c) {
        const std::string name = c.name();
        const size_t colon = name.find(':');
        return colon == std::string::npos ? std::string() : name.substr(0, colon + 1);
    }

    // The child goes before an extension list, the only element that may follow a value.
    static pugi::xml_node add_value_child(pugi::xml_node c, const std::string& name) {
        pugi::xml_node ext = ooxml::child(c, "extLst");
        return ext ? c.insert_child_before(name.c_str(), ext) : c.append_child(name.c_str());
    }
};

XlsxTemplate::XlsxTemplate() : d(std::make_unique<Impl>()) {}
XlsxTemplate::~XlsxTemplate() = default;

bool XlsxTemplate::open(const QString& path, QString* error) {
    // A fresh Impl drops earlier edits and cached rows; path is kept for save, which copies from
    // it.
    d = std::make_unique<Impl>();
    d->path = path;
    QString zip_error;
    if (!d->package.open(path, &zip_error)) {
        const QString ole = ooxml::ole_container_message(path, QStringLiteral(".xlsx"));
        if (error) *error = ole.isEmpty() ? zip_error : ole;
        return false;
    }
    if (!ooxml::load_workbook_info(d->package, d->info, error)) return false;
    return ooxml::load_shared_strings(d->package, d->info.shared_strings_part, d->shared_strings,
                                      error);
}

QStringList XlsxTemplate::sheet_names() const {
    QStringList names;
    for (const auto& sheet : d->info.sheets) names << sheet.name;
    return names;
}

int XlsxTemplate::active_sheet() const {
    return d->info.active;
}

int XlsxTemplate::sheet_index(const QString& name) const {
    for (int i = 0; i < d->info.sheets.size(); ++i)
        if (d->info.sheets.at(i).name == name) return i;
    return -1;
}

std::optional<TableRows> XlsxTemplate::rows(int sheet, QString* error) {
    if (sheet < 0 || sheet >= d->info.sheets.size()) {
        if (error) *error = QStringLiteral("没有第 %1 个工作表").arg(sheet + 1);
        return std::nullopt;
    }
    QByteArray bytes;
    // An edited sheet is serialized so the scan sees the written values; otherwise the stored
    // bytes are read.
    const auto it = d->edited.find(sheet);
    if (it != d->edited.end()) {
        std::ostringstream out;
        it->second->save(out, "", pugi::format_raw | pugi::format_no_declaration);
        bytes = QByteArray::fromStdString(out.str());
    } else {
        const auto read = d->package.read(d->info.sheets.at(sheet).part, error);
        if (!read) return std::nullopt;
        bytes = *read;
    }
    TableRows rows;
    ooxml::PartWindow window(bytes);
    // Rows and cells are padded with empty entries so each value lands at its own row and column
    // index.
    const bool ok = ooxml::scan_sheet_cells(
        window, d->info, d->shared_strings,
        [&rows](int row, int column, std::string_view text) {
            while (rows.size() <= row) rows.append(QStringList());
            QStringList& cells = rows[row];
            while (cells.size() <= column) cells.append(QString());
            cells[column] = QString::fromUtf8(text.data(), qsizetype(text.size()));
            return true;
        },
        error);
    if (!ok) return std::nullopt;
    return rows;
}

bool XlsxTemplate::set_text(int sheet, int row, int column, const QString& text, QString* error) {
    pugi::xml_node c = d->cell(sheet, row, column, error);
    if (!c) return false;
    d->clear_value(c);
    // Empty text leaves the cell with only its style rather than an empty string.
    if (text.isEmpty()) return true;
    const std::string prefix = Impl::prefix_of(c);
    // Inline text leaves the shared strings part untouched, so that part keeps its bytes.
    c.append_attribute("t") = "inlineStr";
    pugi::xml_node is = Impl::add_value_child(c, prefix + "is");
    pugi::xml_node t = is.append_child((prefix + "t").c_str());
    // xml:space="preserve" keeps leading and trailing blanks in the text.
    t.append_attribute("xml:space") = "preserve";
    t.append_child(pugi::node_pcdata).set_value(escape_cell_literals(text).toUtf8().constData());
    return true;
}

bool XlsxTemplate::set_number(int sheet, int row, int column, double value, QString* error) {
    pugi::xml_node c = d->cell(sheet, row, column, error);
    if (!c) return false;
    d->clear_value(c);
    pugi::xml_node v = Impl::add_value_child(c, Impl::prefix_of(c) + "v");
    // With no t attribute the value is read as a number.
    v.append_child(pugi::node_pcdata).set_value(float_text(value).toLatin1().constData());
    return true;
}

bool XlsxTemplate::save(const QString& path, QString* error) {
    // An empty workbook part means open never succeeded.
    if (d->info.workbook_part.isEmpty()) {
        if (error) *error = QStringLiteral("工作簿未打开");
        return false;
    }
    QList<QPair<QString, QByteArray>> parts;
    for (const auto& [index, doc] : d->edited) {
        std::ostringstream out;
        doc->save(out, "", pugi::format_raw | pugi::format_no_declaration);
        parts.append({d->info.sheets.at(index).part, QByteArray::fromStdString(out.str())});
    }
    // Without written sheets no part changes, and the workbook is copied as it was.
    if (!parts.isEmpty()) {
        // Formulas that depend on the written cells are recalculated when the file is opened.
        pugi::xml_document workbook;
        if (!ooxml::load_xml(d->package, d->info.workbook_part, workbook, error, PARSE_OPTIONS))
            return false;
        pugi::xml_node root = workbook.document_element();
        pugi::xml_node calc = ooxml::child(root, "calcPr");
        if (!calc) {
            std::string prefix;
            const std::string name = root.name();
            if (name.find(':') != std::string::npos) prefix = name.substr(0, name.find(':') + 1);
            // calcPr follows these elements in the schema's order.
            static const char* const BEFORE[] = {"definedNames", "externalReferences",
                                                 "functionGroups", "sheets"};
            // BEFORE lists these elements last-first, so the first one found is the latest
            // present, and calcPr lands right after it. With definedNames missing but sheets
            // present, calcPr follows sheets.
            pugi::xml_node anchor;
            for (const char* name_before : BEFORE)
                if ((anchor = ooxml::child(root, name_before))) break;
            calc = anchor ? root.insert_child_after((prefix + "calcPr").c_str(), anchor)
                          : root.append_child((prefix + "calcPr").c_str());
        }
        // fullCalcOnLoad makes the opening application recalculate every formula, so results that
        // depend on written cells are current.
        if (pugi::xml_attribute full = calc.attribute("fullCalcOnLoad"))
            full.set_value("1");
        else
            calc.append_attribute("fullCalcOnLoad") = "1";
        std::ostringstream out;
        workbook.save(out, "", pugi::format_raw | pugi::format_no_declaration);
        parts.append({d->info.workbook_part, QByteArray::fromStdString(out.str())});
    }
    QStringList removed;
    // The chain is dropped only when a formula was overwritten; otherwise it still matches the
    // sheets.
    if (d->formula_removed && !d->drop_calc_chain(parts, removed, error)) return false;
    return write_package_copy(d->path, path, parts, error, removed);
}
