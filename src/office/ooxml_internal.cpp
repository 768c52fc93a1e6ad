/*
 * Reads the parts of an OOXML package that an xlsx reader needs: XML parts as pugixml trees,
 * relationships, workbook facts, shared strings and worksheet cells. Element and attribute names
 * are matched by local name, so prefixed and unprefixed writers read alike. load_workbook_info
 * gathers the sheet list, the 1904 flag and a date flag per style. scan_sheet_cells then uses
 * those, with the strings from load_shared_strings, to turn each cell's stored value into text.
 * The two large parts go through a forward-only scanner. A shortcut copies the common element
 * forms straight from the bytes, and anything else falls back to token-by-token parsing.
 */
#include "office/ooxml_internal.h"

#include "office/cell_text.h"
#include "office/input_file.h"
#include "office/xml_scanner.h"

#include <QFile>
#include <QHash>
#include <cstring>

namespace ooxml {

// Strips everything up to the first colon: "x:sheet" gives "sheet", and "sheet" is returned as is;
// the result points into the node's own name.
const char* local_name(const pugi::xml_node& node) {
    const char* name = node.name();
    const char* colon = std::strchr(name, ':');
    return colon ? colon + 1 : name;
}

// First element child whose local name matches, skipping text and other node kinds; an empty node
// when none does, which the chained child(child(...)) calls below rely on since pugixml's empty
// node has no children or attributes.
pugi::xml_node child(const pugi::xml_node& node, const char* local) {
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && std::strcmp(local_name(c), local) == 0) return c;
    return {};
}

// Returns the first attribute in document order whose local name equals local; names starting with
// xmlns are skipped so a namespace declaration such as xmlns:r never answers for "r". An empty
// attribute comes back when none matches.
pugi::xml_attribute attribute(const pugi::xml_node& node, const char* local) {
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
        const char* name = a.name();
        const char* colon = std::strchr(name, ':');
        if (std::strcmp(colon ? colon + 1 : name, local) == 0 &&
            std::strncmp(name, "xmlns", 5) != 0)
            return a;
    }
    return {};
}

// Reads the part with MAX_TREE_PART_BYTES as its cap and parses it with the given pugixml options;
// a failed read returns false without adding a message of its own here.
bool load_xml(const ZipPackage& package, const QString& part, pugi::xml_document& doc,
              QString* error, unsigned options) {
    // Parts kept as a tree are small in real files; the cap keeps a crafted one from costing
    // several times its size in nodes.
    const auto bytes = package.read(part, error, MAX_TREE_PART_BYTES);
    if (!bytes) return false;
    const pugi::xml_parse_result result =
        doc.load_buffer(bytes->constData(), size_t(bytes->size()), options);
    if (!result) {
        // The message names the part, pugixml's description of the fault and the byte offset where
        // parsing stopped.
        if (error)
            *error = QStringLiteral("部件 %1 的XML格式错误：%2（位置 %3）")
                         .arg(part, QString::fromUtf8(result.description()))
                         .arg(result.offset);
        return false;
    }
    return true;
}

QList<Relationship> relationships(const ZipPackage& package, const QString& part) {
    QList<Relationship> out;
    // An empty part means the package root, whose relationships live in _rels/.rels; any other
    // part's file name comes from package_rels_of.
    const QString rels = part.isEmpty() ? QStringLiteral("_rels/.rels") : package_rels_of(part);
    // A part without a relationships file just has none; a rels file that fails to parse also
    // gives an empty list, since no error pointer is passed.
    if (!package.has(rels)) return out;
    pugi::xml_document doc;
    if (!load_xml(package, rels, doc, nullptr)) return out;
    const pugi::xml_node root = doc.document_element();
    for (pugi::xml_node rel = root.first_child(); rel; rel = rel.next_sibling()) {
        // Only Relationship elements count; other children of the root are skipped.
        if (std::strcmp(local_name(rel), "Relationship") != 0) continue;
        Relationship r;
        r.id = QString::fromUtf8(attribute(rel, "Id").value());
        const QString type = QString::fromUtf8(attribute(rel, "Type").value());
        // Keeps only the text after the last slash, e.g. a type URI ending in "/worksheet" gives
        // "worksheet", so callers compare short names.
        r.type = type.section(QLatin1Char('/'), -1);
        const bool external =
            QString::fromUtf8(attribute(rel, "TargetMode").value()) == QStringLiteral("External");
        // External targets are not part names, so their target stays empty; targets inside the
        // package are resolved against the owning part.
        if (!external)
            r.target = package_resolve(part.isEmpty() ? QString() : part,
                                       QString::fromUtf8(attribute(rel, "Target").value()));
        out << r;
    }
    return out;
}

// The first officeDocument relationship of the package root with a non-empty target; empty when
// there is none or the root rels are missing.
QString main_part(const ZipPackage& package) {
    for (const Relationship& r : relationships(package, QString()))
        if (r.type == QStringLiteral("officeDocument") && !r.target.isEmpty()) return r.target;
    return QString();
}

// Gives an empty string when the path is not a regular readable file or does not start with the
// container signature, so the caller keeps its own error; otherwise a message asking either to
// remove the password or to save in the expected format.
QString ole_container_message(const QString& path, const QString& expected) {
    // Only a regular file is looked into: opening a named pipe would wait for a writer.
    if (!input_file_problem(path).isEmpty()) return QString();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QString();
    const QByteArray head = file.read(8);
    if (head != QByteArray::fromHex("D0CF11E0A1B11AE1")) return QString();
    // An encrypted OOXML file is an OLE container holding a stream named EncryptedPackage.
    file.seek(0);
    // Only the first 8 MiB is searched for the marker; a container whose marker lies further in is
    // reported as an old-format file.
    const QByteArray body = file.read(8 * 1024 * 1024);
    const QByteArray marker = QByteArray::fromRawData("E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0", 20);
    if (body.contains(marker))
        return QStringLiteral("文件已加密（设有打开密码），请去掉密码后再试");
    return QStringLiteral("这是旧版Office格式的文件，请另存为%1后再试").arg(expected);
}

// Finds the workbook part and reads its relationships, styles, date system, sheet list and active
// tab into info. False with an error when there is no workbook part, it fails to parse, its root
// is not workbook, or it lists no sheets. info is filled in place and not cleared first.
bool load_workbook_info(const ZipPackage& package, WorkbookInfo& info, QString* error) {
    info.workbook_part = main_part(package);
    // Falls back to the usual path when the root relationships name no main part.
    if (info.workbook_part.isEmpty() && package.has(QStringLiteral("xl/workbook.xml")))
        info.workbook_part = QStringLiteral("xl/workbook.xml");
    if (info.workbook_part.isEmpty()) {
        if (error) *error = QStringLiteral("不是有效的Excel工作簿（缺少 workbook.xml）");
        return false;
    }
    pugi::xml_document doc;
    if (!load_xml(package, info.workbook_part, doc, error)) return false;
    const pugi::xml_node workbook = doc.document_element();
    if (std::strcmp(local_name(workbook), "workbook") != 0) {
        if (error) *error = QStringLiteral("不是有效的Excel工作簿（workbook.xml 内容不对）");
        return false;
    }
    // Relationship id to resolved target, used below to find each sheet's part from its id
    // attribute.
    QHash<QString, QString> targets;
    for (const Relationship& r : relationships(package, info.workbook_part)) {
        targets.insert(r.id, r.target);
        if (r.type == QStringLiteral("sharedStrings")) info.shared_strings_part = r.target;
        if (r.type == QStringLiteral("styles")) {
            // Number formats decide which numbers are dates.
            pugi::xml_document styles;
            // A styles part that is missing or fails to parse is skipped silently; date_styles
            // then stays empty and no number is shown as a date.
            if (package.has(r.target) && load_xml(package, r.target, styles, nullptr)) {
                const pugi::xml_node sheet = styles.document_element();
                QHash<int, QString> custom;
                // Custom format codes by id; a numFmt lacking numFmtId is keyed -1.
                for (pugi::xml_node f = child(child(sheet, "numFmts"), "numFmt"); f;
                     f = f.next_sibling())
                    custom.insert(attribute(f, "numFmtId").as_int(-1),
                                  QString::fromUtf8(attribute(f, "formatCode").value()));
                // One entry per xf of cellXfs, in order, so a cell's s attribute indexes
                // date_styles directly; a custom code wins over the built-in meaning of the same
                // id.
                for (pugi::xml_node xf = child(child(sheet, "cellXfs"), "xf"); xf;
                     xf = xf.next_sibling()) {
                    if (std::strcmp(local_name(xf), "xf") != 0) continue;
                    // An xf without numFmtId uses format 0.
                    const int id = attribute(xf, "numFmtId").as_int(0);
                    const auto code = custom.constFind(id);
                    info.date_styles.push_back(code != custom.constEnd()
                                                   ? is_date_format_code(*code)
                                                   : is_date_format_id(id));
                }
            }
        }
    }
    const pugi::xml_node pr = child(workbook, "workbookPr");
    const QString date1904 = QString::fromUtf8(attribute(pr, "date1904").value());
    // Only "1" and "true" turn on the 1904 date system; any other value or a missing workbookPr
    // keeps the 1900 system.
    info.date1904 = date1904 == QStringLiteral("1") || date1904 == QStringLiteral("true");
    for (pugi::xml_node sheet = child(child(workbook, "sheets"), "sheet"); sheet;
         sheet = sheet.next_sibling()) {
        if (std::strcmp(local_name(sheet), "sheet") != 0) continue;
        WorkbookInfo::Sheet s;
        s.name = QString::fromUtf8(attribute(sheet, "name").value());
        // The sheet's relationship id (r:id, found by local name) picks its part; an unknown id
        // leaves the part empty rather than failing here.
        s.part = targets.value(QString::fromUtf8(attribute(sheet, "id").value()));
        info.sheets << s;
    }
    if (info.sheets.isEmpty()) {
        if (error) *error = QStringLiteral("工作簿中没有工作表");
        return false;
    }
    const pugi::xml_node view = child(child(workbook, "bookViews"), "workbookView");
    const int active = attribute(view, "activeTab").as_int(0);
    // An out-of-range activeTab falls back to the first sheet: with 3 sheets, activeTab 5 or -1
    // gives 0.
    info.active = active >= 0 && active < info.sheets.size() ? active : 0;
    return true;
}

// Fills out with one string per si item, in order, so a cell's index points straight at its text.
// A missing or unnamed part is not an error and leaves out empty. All t text of an item outside
// rPh is joined, so <r><t>ab</t></r><r><t>c</t></r> gives "abc", and Excel's escapes are decoded
// once per item.
bool load_shared_strings(const ZipPackage& package, const QString& part, QVector<QString>& out,
                         QString* error) {
    out.clear();
    if (part.isEmpty() || !package.has(part)) return true;
    const auto bytes = package.read(part, error);
    if (!bytes) return false;
    XmlScanner xml(bytes->constData(), size_t(bytes->size()));
    std::string text;
    bool in_si = false, in_t = false;
    int phonetic = 0;
    // Most items are one plain run: <si><t>TEXT</t></si>, read straight from the bytes.
    static constexpr std::string_view PLAIN = "<si><t>", KEPT = "<si><t xml:space=\"preserve\">",
                                      CLOSE = "</t></si>";
    // Tries the item at the scan position as one plain run; on success it appends the item and
    // moves the scanner past it, otherwise it leaves the position alone for the general scan. Text
    // with '&' is refused because entities need the scanner's decoding.
    const auto plain_item = [&xml, &out]() -> bool {
        const std::string_view rest = xml.rest();
        // A cheap check of the two letters after '<' before the full prefix comparisons, which
        // also check the '<' itself.
        if (rest.size() < 4 || rest[1] != 's' || rest[2] != 'i') return false;
        size_t start;
        if (rest.compare(0, PLAIN.size(), PLAIN) == 0)
            start = PLAIN.size();
        else if (rest.compare(0, KEPT.size(), KEPT) == 0)
            start = KEPT.size();
        else
            return false;
        size_t end = start;
        while (end < rest.size() && rest[end] != '<') {
            if (rest[end] == '&') return false;
            ++end;
        }
        // The text must end with the exact closing tags; a nested element or a second run makes
        // the item fall back.
        if (rest.compare(end, CLOSE.size(), CLOSE) != 0) return false;
        out.push_back(
            decode_cell_escapes(QString::fromUtf8(rest.data() + start, qsizetype(end - start))));
        xml.skip(end + CLOSE.size());
        return true;
    };
    while (true) {
        // The shortcut is only tried between items, since inside an si the general scan must
        // finish what it started.
        if (!in_si && plain_item()) continue;
        const XmlScanner::Token token = xml.next();
        if (token == XmlScanner::DONE) break;
        if (token == XmlScanner::ERROR) {
            if (error)
                *error = QStringLiteral("部件 %1 的XML格式错误：%2")
                             .arg(part, QString::fromLatin1(xml.error()));
            return false;
        }
        const std::string_view name = xml.name();
        if (token == XmlScanner::START) {
            if (name == "si") {
                text.clear();
                in_si = true;
                // <si/> still takes a slot, so later indexes stay aligned.
                if (xml.self_closing()) {
                    out.push_back(QString());
                    in_si = false;
                }
            } else if (name == "rPh") {
                if (!xml.self_closing()) ++phonetic;  // pronunciation hints are not cell text
            } else if (name == "t" && in_si && !phonetic) {
                in_t = !xml.self_closing();
            }
        } else if (token == XmlScanner::END) {
            // The joined text of the item is decoded and stored at its end tag.
            if (name == "si" && in_si) {
                out.push_back(
                    decode_cell_escapes(QString::fromUtf8(text.data(), qsizetype(text.size()))));
                in_si = false;
            } else if (name == "rPh" && phonetic) {
                --phonetic;
            } else if (name == "t") {
                in_t = false;
            }
        } else if (token == XmlScanner::TEXT && in_t) {
            xml.append_text(text);
        }
    }
    return true;
}

// Letters give a base-26 column with A=1 and digits a 1-based row, both then made 0-based: "AB12"
// gives column 1*26+2=28, so 27, and row 12, so 11. Lowercase letters are accepted.
bool parse_cell_ref(std::string_view ref, int& row, int& column) {
    size_t i = 0;
    long col = 0;
    while (i < ref.size() &&
           ((ref[i] >= 'A' && ref[i] <= 'Z') || (ref[i] >= 'a' && ref[i] <= 'z'))) {
        // OR-ing 0x20 lowercases an ASCII letter, so both cases map to 1..26.
        col = col * 26 + ((ref[i] | 0x20) - 'a' + 1);
        // Checked after each letter so a long run of letters cannot overflow; 16384 is the widest
        // column allowed.
        if (col > 16384) return false;
        ++i;
    }
    // At least one letter and at least one digit are needed: "12" and "AB" both fail.
    if (i == 0 || i == ref.size()) return false;
    long r = 0;
    for (; i < ref.size(); ++i) {
        if (ref[i] < '0' || ref[i] > '9') return false;
        r = r * 10 + (ref[i] - '0');
        if (r > 1048576) return false;
    }
    // Row 0, as in "A0", is refused; leading zeros are allowed, so "A01" is 0-based row 0.
    if (r < 1) return false;
    row = int(r - 1);
    column = int(col - 1);
    return true;
}

// Inverse of parse_cell_ref in bijective base 26: row 11, column 27 start with c=28, giving 'B'
// from (28-1)%26=1, then c=27/26=1 gives 'A', so "AB12". Column -1 gives no letters.
QString cell_ref(int row, int column) {
    QString letters;
    for (int c = column + 1; c > 0; c = (c - 1) / 26)
        letters.prepend(QChar(char('A' + (c - 1) % 26)));
    return letters + QString::number(row + 1);
}

namespace {
// A bare 10-character date gets midnight; otherwise T becomes a space and anything past the
// seconds (fraction, zone) is cut at 19 characters.
QString iso_date_text(const std::string& value) {
    // "2024-01-02T03:04:05(.fff)(Z)" -> "2024-01-02 03:04:05".
    QString text = QString::fromLatin1(value.data(), qsizetype(value.size())).trimmed();
    if (text.size() == 10) return text + QStringLiteral(" 00:00:00");
    text.replace(QLatin1Char('T'), QLatin1Char(' '));
    return text.left(19);
}

// A cell in the form nearly every writer uses, read straight from the bytes instead of token by
// token: <c ATTRS/>, <c ATTRS><v>TEXT</v></c> or <c ATTRS><is><t>TEXT</t></is></c>, without
// namespace prefixes, entities, comments or blanks between the tags. Anything else gives 0, and
// the general scan reads the cell.
struct PlainCell {
    std::string_view attr[3];  // r, t, s as in the tag (the first of each name counts)
    bool found[3] = {false, false, false};
    // Set only when a v or inline t element was read; a self-closing <c .../> has none.
    bool has_value = false;
    // The text came from <is><t> rather than <v>.
    bool is_inline = false;
    // Raw bytes between the tags, pointing into the scanned input and valid only as long as that
    // input is.
    std::string_view text;
};

// True when prefix occurs at position at; at must not exceed text.size().
bool starts_with(std::string_view text, size_t at, std::string_view prefix) {
    return text.size() - at >= prefix.size() && text.compare(at, prefix.size(), prefix) == 0;
}

// Returns the length of the whole cell element starting at x[0], so the caller can skip it, or 0
// when the element is not in the plain form; values are views into x, and on 0 the partly filled
// cell is not used.
size_t read_plain_cell(std::string_view x, PlainCell& cell) {
    // The third character must end the tag name, so longer names beginning with c are not taken
    // for a cell.
    if (x.size() < 4 || x[0] != '<' || x[1] != 'c' || (x[2] != ' ' && x[2] != '>' && x[2] != '/'))
        return 0;
    size_t i = 2;
    // Attributes: name="value" or name='value', split by single blanks or more.
    while (true) {
        while (i < x.size() && (x[i] == ' ' || x[i] == '\t' || x[i] == '\n' || x[i] == '\r')) ++i;
        if (i >= x.size()) return 0;
        if (x[i] == '>' || x[i] == '/') break;
        const size_t name_start = i;
        // A name also stops at ':', so a prefixed attribute fails the '=' check below and the cell
        // goes to the general scan.
        while (i < x.size() && x[i] != '=' && x[i] != ' ' && x[i] != '>' && x[i] != '/' &&
               x[i] != ':' && x[i] != '"' && x[i] != '\'')
            ++i;
        if (i + 1 >= x.size() || x[i] != '=' || (x[i + 1] != '"' && x[i + 1] != '\'')) return 0;
        const std::string_view name = x.substr(name_start, i - name_start);
        const char quote = x[i + 1];
        const size_t value_start = i + 2;
        size_t close = value_start;
        while (close < x.size() && x[close] != quote) {
            // Entities and '<' in a value need the general scan's handling.
            if (x[close] == '&' || x[close] == '<') return 0;
            ++close;
        }
        if (close >= x.size()) return 0;
        // Only r, t and s are kept; other attributes are stepped over.
        const int which = name == "r" ? 0 : name == "t" ? 1 : name == "s" ? 2 : -1;
        if (which >= 0 && !cell.found[which]) {
            cell.found[which] = true;
            cell.attr[which] = x.substr(value_start, close - value_start);
        }
        i = close + 1;
        // A value must be followed by a blank or the tag's end; anything else gives 0.
        if (i < x.size() && x[i] != ' ' && x[i] != '>' && x[i] != '/' && x[i] != '\t' &&
            x[i] != '\n' && x[i] != '\r')
            return 0;
    }
    // Self-closing: the length covers "/>"; a '/' not followed by '>' gives 0.
    if (x[i] == '/') return starts_with(x, i, "/>") ? i + 2 : 0;
    ++i;  // '>'
    static constexpr std::string_view VALUE = "<v>", INLINE = "<is><t>",
                                      INLINE_KEPT = "<is><t xml:space=\"preserve\">";
    std::string_view close_tags;
    // Only <v> and <is><t> (with or without xml:space preserve) directly after the tag are
    // handled; a formula element first, for example, gives 0.
    if (starts_with(x, i, VALUE)) {
        i += VALUE.size();
        close_tags = "</v></c>";
    } else if (starts_with(x, i, INLINE) || starts_with(x, i, INLINE_KEPT)) {
        i += starts_with(x, i, INLINE) ? INLINE.size() : INLINE_KEPT.size();
        close_tags = "</t></is></c>";
        cell.is_inline = true;
    } else {
        return 0;
    }
    const size_t text_start = i;
    // Text runs to the next '<'; '&' refuses the shortcut since entities would need decoding.
    while (i < x.size() && x[i] != '<') {
        if (x[i] == '&') return 0;
        ++i;
    }
    if (!starts_with(x, i, close_tags)) return 0;
    cell.has_value = true;
    cell.text = x.substr(text_start, i - text_start);
    return i + close_tags.size();
}

}  // namespace

// For a sheet already in memory: the callback reports every byte as present and the data as
// finished, so the scan never waits for more.
bool scan_sheet_cells(const QByteArray& bytes, const WorkbookInfo& info,
                      const QVector<QString>& shared_strings, const CellSink& sink,
                      QString* error) {
    const auto whole = [&bytes](size_t, size_t& size, bool& finished) {
        size = size_t(bytes.size());
        finished = true;
        return true;
    };
    return scan_sheet_cells(bytes.constData(), whole, info, shared_strings, sink, error);
}

// Walks sheetData, tracking the current row and the next column so cells without r still get a
// position. Each cell's start tag sets position, type and style; its end tag, or the plain
// shortcut, hands the value to finish_cell. When the scanner runs out of bytes, more is asked for
// the rest, and a false from it ends the scan with false and no message set here.
bool scan_sheet_cells(const char* data, const MoreBytes& more, const WorkbookInfo& info,
                      const QVector<QString>& shared_strings, const CellSink& sink,
                      QString* error) {
    size_t have = 0;
    bool finished = false;
    if (!more(0, have, finished)) return false;
    XmlScanner xml(data, have, finished);
    std::string attr, value, inline_text;
    // row starts at -1 so that a first row without r becomes row 0; next_column restarts at 0 on
    // each row.
    int row = -1, next_column = 0, column = 0, style = 0;
    // A cell's position, type and style, read in one pass over its tag.
    static const std::string_view CELL_ATTRIBUTES[3] = {"r", "t", "s"};
    std::string cell_values[3];
    bool cell_found[3];
    std::string& type = cell_values[1];
    bool in_data = false, in_cell = false, in_v = false, in_is = false, in_t = false;
    bool has_value = false;
    int phonetic = 0;
    auto fail = [&](const QString& message) {
        if (error) *error = message;
        return false;
    };
    // The cell's text from its type, value and style, given to the sink when not empty.
    const auto finish_cell = [&]() -> bool {
        QString text;
        // Nearly every cell is of type "s" or a number: one character decides those.
        const char kind = type.size() == 1 ? type[0] : (type.empty() ? 'n' : 0);
        if (kind == 'n') {
            // A style index outside date_styles, which is every index when no styles were read, is
            // not a date.
            const bool is_date = style >= 0 && size_t(style) < info.date_styles.size() &&
                                 info.date_styles[size_t(style)];
            if (is_date) {
                char* end = nullptr;
                const double serial = std::strtod(value.c_str(), &end);
                // A value that does not parse as a number, or a serial that serial_date_text gives
                // no text for, is shown as a number instead.
                text = end != value.c_str() ? serial_date_text(serial, info.date1904) : QString();
                if (text.isEmpty()) text = number_cell_text(value);
            } else {
                text = number_cell_text(value);
            }
            // Last resort: the stored value as it stands, so a non-empty number is never dropped.
            if (text.isEmpty() && !value.empty()) text = QString::fromStdString(value);
        } else if (kind == 's') {
            long index = 0;
            // Up to 9 digits are read by hand, which fits a long; anything else goes to strtol, so
            // "7" gives 7, "x" fails and "-1" fails the range check.
            bool digits = !value.empty() && value.size() <= 9;
            for (size_t i = 0; digits && i < value.size(); ++i) {
                digits = value[i] >= '0' && value[i] <= '9';
                index = index * 10 + (value[i] - '0');
            }
            char* end = digits ? nullptr : value.data();
            if (!digits) index = std::strtol(value.c_str(), &end, 10);
            // A bad index stops the whole scan rather than skipping the cell.
            if (end == value.c_str() || index < 0 || index >= shared_strings.size())
                return fail(QStringLiteral("共享字符串编号无效：") + QString::fromStdString(value));
            text = shared_strings.at(int(index));
        } else if (type == "inlineStr") {
            text = decode_cell_escapes(
                QString::fromUtf8(inline_text.data(), qsizetype(inline_text.size())));
        } else if (type == "str") {
            // A formula's cached text: escaped like any other string of the file.
            text = decode_cell_escapes(QString::fromUtf8(value.data(), qsizetype(value.size())));
        } else if (type == "e") {
            // Error cells show their stored code unchanged.
            text = QString::fromUtf8(value.data(), qsizetype(value.size()));
        } else if (type == "b") {
            // Only "1" and "true" are true; any other stored value, including empty, shows False.
            text =
                value == "1" || value == "true" ? QStringLiteral("True") : QStringLiteral("False");
        } else if (type == "d") {
            text = iso_date_text(value);
        } else {
            // An unknown type fails the scan with its name in the message.
            return fail(QStringLiteral("未知的单元格类型：") + QString::fromStdString(type));
        }
        // Empty text never reaches the sink, so blank cells are skipped.
        if (!text.isEmpty()) sink(row, column, text);
        return true;
    };
    // Reads a cell of the common form from the bytes; false when it is not of that form.
    const auto plain_cell = [&]() -> bool {
        // On success the scanner has moved past the cell, and either the sink has been called or
        // type, style and value are set for finish_cell, with has_value telling whether to call
        // it.
        const std::string_view rest = xml.rest();
        if (rest.size() < 3 || rest[0] != '<' || rest[1] != 'c') return false;
        PlainCell cell;
        const size_t length = read_plain_cell(rest, cell);
        if (length == 0) return false;
        // Without r the cell goes to the current row (row 0 before any row) at the next column.
        int cell_row = row < 0 ? 0 : row;
        int cell_column = next_column;
        // A bad r leaves the scanner where it was, so the general scan meets the same tag and
        // reports it.
        if (cell.found[0] && !parse_cell_ref(cell.attr[0], cell_row, cell_column))
            return false;  // the general scan reports it
        xml.skip(length);
        // A reference never moves the row backwards: r="A3" inside row 5 stays in 0-based row 4
        // but takes column 0.
        if (cell.found[0]) cell_row = std::max(row < 0 ? 0 : row, cell_row);
        row = cell_row;
        column = cell_column;
        next_column = column + 1;
        // A shared string, nearly every text cell: no copies of type and value for it.
        if (cell.has_value && !cell.is_inline && cell.attr[1] == "s" && !cell.text.empty() &&
            cell.text.size() <= 9) {
            long index = 0;
            bool digits = true;
            for (const char c : cell.text) {
                digits = digits && c >= '0' && c <= '9';
                index = index * 10 + (c - '0');
            }
            if (digits && index < shared_strings.size()) {
                has_value = false;  // given to the sink here
                const QString& text = shared_strings.at(int(index));
                if (!text.isEmpty()) sink(row, column, text);
                return true;
            }
        }
        // A missing t leaves type empty, read as a number; a missing s means style 0.
        type.assign(cell.attr[1]);
        style = 0;
        if (cell.found[2]) {
            cell_values[2].assign(cell.attr[2]);
            style = std::atoi(cell_values[2].c_str());
        }
        value.clear();
        inline_text.clear();
        (cell.is_inline ? inline_text : value).assign(cell.text);
        has_value = cell.has_value;
        return true;
    };
    while (true) {
        // The shortcut runs only inside sheetData and between cells, never inside a cell the
        // general scan has opened.
        if (in_data && !in_cell && plain_cell()) {
            if (has_value && !finish_cell()) return false;
            continue;
        }
        const XmlScanner::Token token = xml.next();
        if (token == XmlScanner::DONE) break;
        if (token == XmlScanner::ERROR)
            return fail(QStringLiteral("工作表XML格式错误：") + QString::fromLatin1(xml.error()));
        // The scanner has run out of bytes: more is asked for the rest and the scan continues
        // where it stopped.
        if (token == XmlScanner::MORE) {
            if (!more(have, have, finished)) return false;
            xml.extend(have, finished);
            continue;
        }
        const std::string_view name = xml.name();
        if (token == XmlScanner::START) {
            // Everything before sheetData is skipped; a self-closing sheetData leaves in_data
            // false and no cells are read.
            if (!in_data) {
                if (name == "sheetData") in_data = !xml.self_closing();
                continue;
            }
            if (name == "row") {
                // A row without r follows the previous one; r must lie in 1 to 1048576.
                int r = row + 1;
                if (xml.attribute("r", attr)) {
                    char* end = nullptr;
                    const long n = std::strtol(attr.c_str(), &end, 10);
                    if (end == attr.c_str() || n < 1 || n > 1048576)
                        return fail(QStringLiteral("工作表中的行号无效：") +
                                    QString::fromStdString(attr));
                    r = int(n - 1);
                }
                row = r;
                next_column = 0;
            } else if (name == "c") {
                // A cell outside any row goes to row 0.
                if (row < 0) row = 0;
                column = next_column;
                type.clear();
                xml.attributes(CELL_ATTRIBUTES, cell_values, cell_found, 3);
                if (cell_found[0]) {
                    int r;
                    if (!parse_cell_ref(cell_values[0], r, column))
                        return fail(QStringLiteral("工作表中的单元格位置无效：") +
                                    QString::fromStdString(cell_values[0]));
                    // As in the plain path, a reference cannot move the row backwards.
                    row = std::max(row, r);
                }
                next_column = column + 1;
                style = 0;
                if (cell_found[2]) style = std::atoi(cell_values[2].c_str());
                value.clear();
                inline_text.clear();
                has_value = false;
                // A self-closing cell has no value but still uses up a column.
                in_cell = !xml.self_closing();
            } else if (in_cell && name == "v") {
                in_v = !xml.self_closing();
                // An empty <v/> or <is/> still counts as a value and goes through finish_cell.
                has_value = true;
            } else if (in_cell && name == "is") {
                in_is = !xml.self_closing();
                has_value = true;
            } else if (in_is && name == "rPh") {
                if (!xml.self_closing()) ++phonetic;
            } else if (in_is && name == "t" && !phonetic) {
                in_t = !xml.self_closing();
            }
            continue;
        }
        if (token == XmlScanner::TEXT) {
            if (in_v)
                xml.append_text(value);
            else if (in_t)
                xml.append_text(inline_text);
            continue;
        }
        // END
        if (name == "sheetData") {
            // Cells after the end of sheetData are not read.
            in_data = false;
        } else if (name == "v") {
            in_v = false;
        } else if (name == "t") {
            in_t = false;
        } else if (name == "rPh" && phonetic) {
            --phonetic;
        } else if (name == "is") {
            in_is = false;
        } else if (name == "c" && in_cell) {
            in_cell = false;
            // The cell's value is converted at its end tag, once its v or t text has been
            // collected.
            if (has_value && !finish_cell()) return false;
        }
    }
    return true;
}

}  // namespace ooxml
