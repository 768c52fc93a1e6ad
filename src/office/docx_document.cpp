/*
 * Reads and edits a Word package held in a ZipPackage. load picks the main document part, checks
 * its root and body, caches the body's top-level tables and loads each header and footer part that
 * exists. Text is read by walking paragraphs in order, skipping text boxes, deleted revisions,
 * nested paragraphs and fallback content, so the text readers and replace_in_paragraph see the
 * same runs. Edits change the parsed trees in place and mark their Part dirty. save serialises
 * only the dirty parts and has write_package_copy take everything else from the opened file.
 */
#include "office/docx_document.h"

#include "office/ooxml_internal.h"

#include <QRegularExpression>
#include <QSet>
#include <cstring>
#include <functional>
#include <sstream>
#include <vector>

namespace {
// parse_ws_pcdata keeps whitespace-only text, so a t holding just a space survives a load and
// save. parse_declaration keeps the XML declaration in the tree, so it is written back as it was
// read.
constexpr unsigned PARSE_OPTIONS =
    pugi::parse_default | pugi::parse_ws_pcdata | pugi::parse_declaration;

// Matches element nodes by local name only, so "w:p" and a "p" with another prefix both pass.
bool is(const pugi::xml_node& node, const char* local) {
    return node.type() == pugi::node_element && std::strcmp(ooxml::local_name(node), local) == 0;
}

// Looks only at direct children, in document order; deeper descendants are not searched.
std::vector<pugi::xml_node> children(const pugi::xml_node& node, const char* local) {
    std::vector<pugi::xml_node> out;
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
        if (is(c, local)) out.push_back(c);
    return out;
}

QString str(const char* text) {
    return QString::fromUtf8(text);
}

// Walks a paragraph's content in order, leaving out text boxes (their paragraphs are walked on
// their own) and deleted revisions.
void walk_paragraph(const pugi::xml_node& node,
                    const std::function<void(const pugi::xml_node&)>& visit) {
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element) continue;
        const char* name = ooxml::local_name(c);
        // Fallback is skipped so that markup given both as a choice and as its fallback is read
        // once. A nested p is left to collect_paragraphs, which visits it as a paragraph of its
        // own.
        if (!std::strcmp(name, "txbxContent") || !std::strcmp(name, "del") ||
            !std::strcmp(name, "p") || !std::strcmp(name, "Fallback"))
            continue;
        visit(c);
        // The content of a t is character data rather than elements, so the walk stops there.
        // Every other element, such as hyperlinks, insertions and content controls, is searched
        // for runs.
        if (std::strcmp(name, "t") != 0) walk_paragraph(c, visit);
    }
}

QString paragraph_text(const pugi::xml_node& p) {
    QString text;
    walk_paragraph(p, [&text](const pugi::xml_node& n) {
        const char* name = ooxml::local_name(n);
        // Math text (named literally "m:t") is left out. tab, br and cr count only as direct
        // children of a run, so tab stops in paragraph properties add nothing.
        if (!std::strcmp(name, "t") && std::strcmp(n.name(), "m:t") != 0)
            text += str(n.child_value());
        else if (!std::strcmp(name, "tab") && is(n.parent(), "r"))
            text += QLatin1Char('\t');
        else if ((!std::strcmp(name, "br") || !std::strcmp(name, "cr")) && is(n.parent(), "r"))
            text += QLatin1Char('\n');
    });
    return text;
}

std::vector<pugi::xml_node> text_nodes(const pugi::xml_node& p) {
    std::vector<pugi::xml_node> out;
    walk_paragraph(p, [&out](const pugi::xml_node& n) {
        // Takes only t elements that sit directly in a run. These are the nodes
        // replace_in_paragraph rewrites, and their joined values are the text it searches.
        if (is(n, "t") && is(n.parent(), "r")) out.push_back(n);
    });
    return out;
}

// Walks in pre-order, so a paragraph comes before the paragraphs of any text box inside it.
// Nothing stops the descent, so nested tables and text boxes at any depth are included.
void collect_paragraphs(const pugi::xml_node& node, std::vector<pugi::xml_node>& out) {
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element) continue;
        if (is(c, "p")) out.push_back(c);
        collect_paragraphs(c, out);  // text boxes inside paragraphs, tables, content controls
    }
}

void set_t(pugi::xml_node t, const QString& text) {
    t.text().set(text.toUtf8().constData());
    // xml:space="preserve" keeps the value's leading and trailing spaces. An attribute that is
    // already there is left as it is.
    if (!t.attribute("xml:space")) t.append_attribute("xml:space") = "preserve";
}

// Gives the element's namespace prefix with its colon ("w:tc" gives "w:"), or an empty string when
// the name has no prefix. New children are then written with their parent's prefix.
std::string prefix_of(const pugi::xml_node& node) {
    const std::string name = node.name();
    const size_t colon = name.find(':');
    return colon == std::string::npos ? std::string() : name.substr(0, colon + 1);
}

// Sets a run's text: its content (not its properties) becomes the text, with line breaks and
// tabs as Word's own elements.
void set_run_text(pugi::xml_node run, const QString& text) {
    // Everything but rPr goes, so the run keeps its formatting. next is read before the removal,
    // because a removed node no longer leads to its sibling.
    for (pugi::xml_node c = run.first_child(); c;) {
        const pugi::xml_node next = c.next_sibling();
        if (!is(c, "rPr")) run.remove_child(c);
        c = next;
    }
    const std::string w = prefix_of(run);
    QString piece;
    auto flush = [&] {
        if (piece.isEmpty()) return;
        set_t(run.append_child((w + "t").c_str()), piece);
        piece.clear();
    };
    // For example "a\tb\n" becomes t "a", tab, t "b", br. An empty text leaves the run with only
    // its properties.
    for (const QChar c : text) {
        if (c == QLatin1Char('\n')) {
            flush();
            run.append_child((w + "br").c_str());
        } else if (c == QLatin1Char('\t')) {
            flush();
            run.append_child((w + "tab").c_str());
        } else {
            piece += c;
        }
    }
    flush();
}

// Returns how many times find was replaced in the paragraph. Each pass rebuilds the joined text of
// the text nodes, because the previous pass changed them. It searches from just after the last
// inserted value, so a value that contains find is not matched again. An empty find would match
// forever; replace_texts never passes one.
int replace_in_paragraph(const pugi::xml_node& p, const QString& find, const QString& value) {
    int count = 0;
    int from = 0;
    while (true) {
        const std::vector<pugi::xml_node> nodes = text_nodes(p);
        QString joined;
        std::vector<int> starts;
        for (const pugi::xml_node& t : nodes) {
            starts.push_back(int(joined.size()));
            joined += str(t.child_value());
        }
        const int pos = int(joined.indexOf(find, from));
        if (pos < 0) return count;
        const int end = pos + int(find.size());
        size_t first = 0;
        while (first + 1 < nodes.size() && starts[first + 1] <= pos) ++first;
        size_t last = first;
        while (last + 1 < nodes.size() && starts[last + 1] < end) ++last;
        const QString first_text = str(nodes[first].child_value());
        const int offset = pos - starts[first];
        if (first == last) {
            set_t(nodes[first],
                  first_text.left(offset) + value + first_text.mid(end - starts[first]));
        } else {
            // The value goes where the text starts and takes that run's format; the rest of
            // the text is taken out of the runs it spilled into.
            set_t(nodes[first], first_text.left(offset) + value);
            // Nodes that lie wholly inside the match are emptied, not removed, so their runs stay
            // in place.
            for (size_t i = first + 1; i < last; ++i) set_t(nodes[i], QString());
            // In the example, "me}}".mid(8 - 4) is empty, so the last node keeps only what
            // followed the match.
            set_t(nodes[last], str(nodes[last].child_value()).mid(end - starts[last]));
        }
        // The text before pos is unchanged, so this index still points just past the inserted
        // value in the next pass's joined text.
        from = pos + int(value.size());
        ++count;
    }
}

// One XML part of the package. Any edit sets dirty, and dirty decides whether save writes the part
// back.
struct Part {
    QString name;
    std::unique_ptr<pugi::xml_document> doc;
    bool dirty = false;
};
}  // namespace

// body points into main.doc. tables holds the body's direct tbl children in order, taken once at
// load. Rows get added but tables never do, so the list stays valid.
struct DocxDocument::Impl {
    QString path;
    ZipPackage package;
    Part main;
    std::vector<Part> headers_footers;
    pugi::xml_node body;
    std::vector<pugi::xml_node> tables;

    bool load(QString* error) {
        // The main part comes from ooxml::main_part. word/document.xml is used when that finds
        // none but the package has that part.
        main.name = ooxml::main_part(package);
        if (main.name.isEmpty() && package.has(QStringLiteral("word/document.xml")))
            main.name = QStringLiteral("word/document.xml");
        if (main.name.isEmpty()) {
            if (error) *error = QStringLiteral("不是有效的Word文档（缺少 document.xml）");
            return false;
        }
        main.doc = std::make_unique<pugi::xml_document>();
        if (!ooxml::load_xml(package, main.name, *main.doc, error, PARSE_OPTIONS)) return false;
        body = ooxml::child(main.doc->document_element(), "body");
        if (!is(main.doc->document_element(), "document") || !body) {
            if (error) *error = QStringLiteral("不是有效的Word文档（document.xml 内容不对）");
            return false;
        }
        tables = children(body, "tbl");
        // Loads only header and footer relationships whose target exists in the package, in
        // relationship order. Every reader of headers_footers then uses that order.
        for (const ooxml::Relationship& r : ooxml::relationships(package, main.name)) {
            if ((r.type != QStringLiteral("header") && r.type != QStringLiteral("footer")) ||
                r.target.isEmpty() || !package.has(r.target))
                continue;
            Part part;
            part.name = r.target;
            part.doc = std::make_unique<pugi::xml_document>();
            // A broken header is left alone rather than failing the whole document.
            if (ooxml::load_xml(package, r.target, *part.doc, nullptr, PARSE_OPTIONS))
                headers_footers.push_back(std::move(part));
        }
        return true;
    }

    std::vector<pugi::xml_node> rows(int table) const {
        // An out-of-range table gives no rows, so callers treat it as an out-of-range row.
        if (table < 0 || size_t(table) >= tables.size()) return {};
        return children(tables[size_t(table)], "tr");
    }

    // The cells of a row by grid column (a spanning cell repeated).
    static std::vector<pugi::xml_node> grid_cells(const pugi::xml_node& tr) {
        std::vector<pugi::xml_node> out;
        for (const pugi::xml_node& tc : children(tr, "tc")) {
            // A missing gridSpan counts as 1, and the span is clamped to 1..64. A row with one
            // cell of span 2 and one plain cell yields three entries, the first cell twice.
            int span = ooxml::attribute(ooxml::child(ooxml::child(tc, "tcPr"), "gridSpan"), "val")
                           .as_int(1);
            span = std::clamp(span, 1, 64);
            for (int i = 0; i < span; ++i) out.push_back(tc);
        }
        return out;
    }

    static bool continues_merge(const pugi::xml_node& tc) {
        const pugi::xml_node merge = ooxml::child(ooxml::child(tc, "tcPr"), "vMerge");
        if (!merge) return false;
        const QString value = str(ooxml::attribute(merge, "val").value());
        // A vMerge with no val, or with val "continue", joins the cell above. "restart" or any
        // other value starts a new merge.
        return value.isEmpty() || value == QStringLiteral("continue");
    }

    // The cell at a grid position; a vertically merged cell answers with its top cell.
    pugi::xml_node cell(int table, int row, int column) const {
        const std::vector<pugi::xml_node> trs = rows(table);
        if (row < 0 || size_t(row) >= trs.size() || column < 0) return {};
        // Climbs while the cell continues a merge; a continuing cell in row 0 is returned as it
        // is. A higher row with fewer grid columns ends the search with a null node.
        for (int r = row; r >= 0; --r) {
            const std::vector<pugi::xml_node> cells = grid_cells(trs[size_t(r)]);
            if (size_t(column) >= cells.size()) return {};
            if (!continues_merge(cells[size_t(column)]) || r == 0) return cells[size_t(column)];
        }
        return {};
    }

    static QString cell_text(const pugi::xml_node& tc) {
        QStringList parts;
        // Takes only the cell's direct paragraphs; paragraphs of a nested table are not part of
        // the text.
        for (const pugi::xml_node& p : children(tc, "p")) parts << paragraph_text(p);
        return parts.join(QLatin1Char('\n'));
    }
};

DocxDocument::DocxDocument() : d(std::make_unique<Impl>()) {}
DocxDocument::~DocxDocument() = default;

bool DocxDocument::open(const QString& path, QString* error) {
    // A fresh Impl drops everything from an earlier open, even when this open fails.
    d = std::make_unique<Impl>();
    d->path = path;
    QString zip_error;
    if (!d->package.open(path, &zip_error)) {
        // A non-empty message from ooxml::ole_container_message is reported instead of the zip
        // error.
        const QString ole = ooxml::ole_container_message(path, QStringLiteral(".docx"));
        if (error) *error = ole.isEmpty() ? zip_error : ole;
        return false;
    }
    return d->load(error);
}

bool DocxDocument::open_bytes(const QByteArray& data, QString* error) {
    // path stays empty, so save refuses a document opened from bytes.
    d = std::make_unique<Impl>();
    if (!d->package.open_bytes(data, error)) return false;
    return d->load(error);
}

QList<DocxBlock> DocxDocument::blocks() const {
    QList<DocxBlock> out;
    int table = 0;
    // Only direct p and tbl children become blocks, and other body elements such as sectPr are
    // skipped. The table counter follows the same order as Impl::tables, so a block's index works
    // with the table functions.
    for (pugi::xml_node c = d->body.first_child(); c; c = c.next_sibling()) {
        if (is(c, "p")) {
            out.append(DocxBlock{false, paragraph_text(c), -1});
        } else if (is(c, "tbl")) {
            out.append(DocxBlock{true, QString(), table++});
        }
    }
    return out;
}

QStringList DocxDocument::paragraphs() const {
    QStringList out;
    for (const pugi::xml_node& p : children(d->body, "p")) out << paragraph_text(p);
    return out;
}

// Body paragraphs come first, then each loaded header and footer part in turn.
QStringList DocxDocument::all_paragraph_texts(bool headers_footers) const {
    std::vector<pugi::xml_node> ps;
    collect_paragraphs(d->body, ps);
    if (headers_footers)
        for (const Part& part : d->headers_footers) collect_paragraphs(part.doc->document_element(), ps);
    QStringList out;
    for (const pugi::xml_node& p : ps) out << paragraph_text(p);
    return out;
}

int DocxDocument::table_count() const {
    return int(d->tables.size());
}

int DocxDocument::row_count(int table) const {
    return int(d->rows(table).size());
}

int DocxDocument::column_count(int table, int row) const {
    const std::vector<pugi::xml_node> trs = d->rows(table);
    if (row < 0 || size_t(row) >= trs.size()) return 0;
    return int(Impl::grid_cells(trs[size_t(row)]).size());
}

QString DocxDocument::cell_text(int table, int row, int column) const {
    const pugi::xml_node tc = d->cell(table, row, column);
    return tc ? Impl::cell_text(tc) : QString();
}

bool DocxDocument::continues_merge(int table, int row, int column) const {
    const std::vector<pugi::xml_node> trs = d->rows(table);
    // Row 0 never continues a merge here. Only the given row's cell is checked, with no climb as
    // in Impl::cell.
    if (row <= 0 || size_t(row) >= trs.size() || column < 0) return false;
    const std::vector<pugi::xml_node> cells = Impl::grid_cells(trs[size_t(row)]);
    return size_t(column) < cells.size() && Impl::continues_merge(cells[size_t(column)]);
}

TableRows DocxDocument::table_rows(int table) const {
    TableRows out;
    const int rows = row_count(table);
    for (int r = 0; r < rows; ++r) {
        QStringList cells;
        const int columns = column_count(table, r);
        // Cells go through cell_text, so a continuing merged cell repeats its top cell's text and
        // a spanning cell appears once per grid column.
        for (int c = 0; c < columns; ++c) cells << cell_text(table, r, c);
        out << cells;
    }
    return out;
}

QStringList DocxDocument::placeholders(bool headers_footers) const {
    static const QRegularExpression pattern(QStringLiteral("\\{\\{(.+?)\\}\\}"));
    QStringList names;
    QSet<QString> seen;
    auto scan = [&](const QString& text) {
        // Each line is matched on its own, so a placeholder cannot span a line break, and the lazy
        // match ends at the first "}}". seen keeps only the first appearance, which matters
        // because merged and spanning cells repeat their text.
        for (const QString& line : text.split(QLatin1Char('\n'))) {
            auto it = pattern.globalMatch(line);
            while (it.hasNext()) {
                const QString name = it.next().captured(1).trimmed();
                if (!name.isEmpty() && !seen.contains(name)) {
                    seen.insert(name);
                    names << name;
                }
            }
        }
    };
    // Only top-level paragraphs are scanned here, and tables come through their cells. A paragraph
    // in a nested table or in a text box is therefore not scanned.
    for (const QString& p : paragraphs()) scan(p);
    for (int t = 0; t < table_count(); ++t)
        for (const QStringList& row : table_rows(t))
            for (const QString& cell : row) scan(cell);
    if (headers_footers)
        for (const Part& part : d->headers_footers) {
            std::vector<pugi::xml_node> ps;
            collect_paragraphs(part.doc->document_element(), ps);
            for (const pugi::xml_node& p : ps) scan(paragraph_text(p));
        }
    return names;
}

int DocxDocument::replace_texts(const QList<QPair<QString, QString>>& replacements,
                                bool headers_footers) {
    int count = 0;
    // Replacements run in list order on each paragraph, so a later pair can match text that an
    // earlier value produced. Only a part where something was replaced becomes dirty.
    auto apply = [&](Part& part, const pugi::xml_node& root) {
        std::vector<pugi::xml_node> ps;
        collect_paragraphs(root, ps);
        for (const pugi::xml_node& p : ps)
            for (const auto& [find, value] : replacements) {
                if (find.isEmpty()) continue;
                const int n = replace_in_paragraph(p, find, value);
                if (n) part.dirty = true;
                count += n;
            }
    };
    apply(d->main, d->body);
    if (headers_footers)
        for (Part& part : d->headers_footers) apply(part, part.doc->document_element());
    return count;
}

bool DocxDocument::set_cell_text(int table, int row, int column, const QString& text,
                                 CellWrite mode) {
    pugi::xml_node tc = d->cell(table, row, column);
    if (!tc) return false;
    const std::string w = prefix_of(tc);
    // The main part is marked dirty before either mode changes the cell.
    d->main.dirty = true;
    // PLAIN keeps only tcPr and adds one paragraph with one run, neither with properties.
    if (mode == CellWrite::PLAIN) {
        for (pugi::xml_node c = tc.first_child(); c;) {
            const pugi::xml_node next = c.next_sibling();
            if (!is(c, "tcPr")) tc.remove_child(c);
            c = next;
        }
        pugi::xml_node run = tc.append_child((w + "p").c_str()).append_child((w + "r").c_str());
        set_run_text(run, text);
        return true;
    }
    pugi::xml_node first_run;
    // The first run of the first paragraph that has one keeps the text. Every other run, including
    // runs in hyperlinks or insertions that walk_paragraph finds, is emptied but keeps its
    // properties and stays in place.
    for (const pugi::xml_node& p : children(tc, "p")) {
        std::vector<pugi::xml_node> runs;
        walk_paragraph(p, [&runs](const pugi::xml_node& n) {
            if (is(n, "r")) runs.push_back(n);
        });
        for (const pugi::xml_node& r : runs) {
            if (!first_run)
                first_run = r;
            else
                set_run_text(r, QString());
        }
    }
    if (!first_run) {
        pugi::xml_node p = ooxml::child(tc, "p");
        if (!p) {
            // A cell must end with a paragraph; keep anything after tcPr in front of it.
            p = tc.append_child((w + "p").c_str());
        }
        first_run = p.append_child((w + "r").c_str());
    }
    set_run_text(first_run, text);
    return true;
}

bool DocxDocument::append_row_copy(int table, int source_row) {
    const std::vector<pugi::xml_node> trs = d->rows(table);
    if (source_row < 0 || size_t(source_row) >= trs.size()) return false;
    // rows already returned nothing for an out-of-range table, so the index into tables is in
    // range. The copy goes after the last row, whatever source_row is.
    pugi::xml_node copy =
        d->tables[size_t(table)].insert_copy_after(trs[size_t(source_row)], trs.back());
    d->main.dirty = true;
    for (const pugi::xml_node& tc : children(copy, "tc")) {
        // A copied row continues no vertical merge of the rows above.
        if (pugi::xml_node merge = ooxml::child(ooxml::child(tc, "tcPr"), "vMerge"))
            merge.parent().remove_child(merge);
        std::vector<pugi::xml_node> runs;
        for (const pugi::xml_node& p : children(tc, "p"))
            walk_paragraph(p, [&runs](const pugi::xml_node& n) {
                if (is(n, "r")) runs.push_back(n);
            });
        // Runs are emptied down to their properties; the copy's paragraph and cell properties stay
        // as they were.
        for (const pugi::xml_node& r : runs) set_run_text(r, QString());
    }
    return true;
}

bool DocxDocument::save(const QString& path, QString* error) {
    // Without a source path there is no package to copy the unchanged parts from.
    if (d->path.isEmpty()) {
        if (error) *error = QStringLiteral("文档未从文件打开，无法保存");
        return false;
    }
    QList<QPair<QString, QByteArray>> parts;
    auto serialise = [&parts](const Part& part) {
        if (!part.dirty) return;
        std::ostringstream out;
        // format_raw adds no indentation, since whitespace text was kept at parse time.
        // format_no_declaration means only the declaration the part was read with is written.
        part.doc->save(out, "", pugi::format_raw | pugi::format_no_declaration);
        parts.append({part.name, QByteArray::fromStdString(out.str())});
    };
    serialise(d->main);
    for (const Part& part : d->headers_footers) serialise(part);
    // Only dirty parts are passed; write_package_copy takes every other part from the opened file.
    return write_package_copy(d->path, path, parts, error);
}
