// New .docx documents: a minimal package (document, styles, relationships) that Word,
// LibreOffice and python-docx open, with the built-in "Heading n" and "Table Grid" styles.
#include "office/docx_document.h"

#include "office/zip_package.h"

#include <QStringList>

namespace {
// Escapes '&', '<', '>' and '"' through toHtmlEscaped and adds "&apos;" for the apostrophe. That
// makes the result usable both in element text and in quoted attribute values, as in the table
// style id.
QString xml_escape(const QString& text) {
    QString out = text.toHtmlEscaped();  // & < > "
    out.replace(QLatin1Char('\''), QStringLiteral("&apos;"));
    // Characters XML 1.0 cannot carry are dropped.
    QString clean;
    clean.reserve(out.size());
    // Every character below U+0020 except tab, LF and CR is dropped, since such a character would
    // make document.xml unreadable. Entities added above are made only of printable characters, so
    // they pass through.
    for (const QChar c : out)
        if (c.unicode() >= 0x20 || c == QLatin1Char('\t') || c == QLatin1Char('\n') ||
            c == QLatin1Char('\r'))
            clean += c;
    return clean;
}

// Any value not listed here gives nullptr, and paragraph_xml then writes no justification element,
// leaving the paragraph to the style's default alignment.
const char* align_value(DocxBuilder::Align align) {
    switch (align) {
        case DocxBuilder::Align::CENTER:
            return "center";
        case DocxBuilder::Align::RIGHT:
            return "right";
        case DocxBuilder::Align::JUSTIFY:
            return "both";
        default:
            return nullptr;
    }
}

// Builds one run. Bold sets both the plain and the complex-script bold flags. The colour is
// upper-cased with any '#' removed, so "#a1b2c3" is written "A1B2C3". A size of zero or less
// writes no size element, so the style's size applies.
QString run_xml(const QString& text, bool bold, double size_pt, const QString& color) {
    QString props;
    if (bold) props += QStringLiteral("<w:b/><w:bCs/>");
    if (!color.isEmpty())
        props += QStringLiteral("<w:color w:val=\"%1\"/>")
                     .arg(xml_escape(color.toUpper().remove(QLatin1Char('#'))));
    if (size_pt > 0) {
        // Sizes are stored in half points, rounded to nearest: 12 pt gives 24, and 10.5 pt gives
        // 21.
        const int half_points = int(size_pt * 2 + 0.5);
        props += QStringLiteral("<w:sz w:val=\"%1\"/><w:szCs w:val=\"%1\"/>").arg(half_points);
    }
    QString out = QStringLiteral("<w:r>");
    if (!props.isEmpty()) out += QStringLiteral("<w:rPr>") + props + QStringLiteral("</w:rPr>");
    // Each '\n' becomes a line break inside the same run, so "a\nb" writes two text elements with
    // one break between them. xml:space="preserve" keeps leading and trailing blanks that would
    // otherwise be dropped.
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        if (i) out += QStringLiteral("<w:br/>");
        out += QStringLiteral("<w:t xml:space=\"preserve\">") + xml_escape(lines.at(i)) +
               QStringLiteral("</w:t>");
    }
    return out + QStringLiteral("</w:r>");
}

// The style reference comes before the justification inside the paragraph properties, and the
// properties block is left out entirely when neither is set.
QString paragraph_xml(const QString& text, const QString& style_id,
                      const DocxBuilder::TextStyle& s) {
    QString props;
    if (!style_id.isEmpty()) props += QStringLiteral("<w:pStyle w:val=\"%1\"/>").arg(style_id);
    if (const char* jc = align_value(s.align))
        props += QStringLiteral("<w:jc w:val=\"%1\"/>").arg(QLatin1String(jc));
    QString out = QStringLiteral("<w:p>");
    if (!props.isEmpty()) out += QStringLiteral("<w:pPr>") + props + QStringLiteral("</w:pPr>");
    // Empty text still gives a paragraph, with no run, which shows as a blank line.
    if (!text.isEmpty()) out += run_xml(text, s.bold, s.size_pt, s.color);
    return out + QStringLiteral("</w:p>");
}

// Declares the content type of every part that save writes. Each Override names one part listed in
// save, so a part added there needs its own entry here.
const char CONTENT_TYPES[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" "
    "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/word/document.xml\" "
    "ContentType=\"application/"
    "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
    "<Override PartName=\"/word/styles.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/>"
    "<Override PartName=\"/docProps/core.xml\" "
    "ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/>"
    "</Types>";

// Package-level relationships: rId1 marks document.xml as the main document and rId2 points to the
// core properties. Both targets match the part paths written by save.
const char ROOT_RELS[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"word/document.xml\"/>"
    "<Relationship Id=\"rId2\" "
    "Type=\"http://schemas.openxmlformats.org/package/2006/relationships/metadata/"
    "core-properties\" Target=\"docProps/core.xml\"/>"
    "</Relationships>";

// The document's only relationship, to styles.xml. Without it the heading and table style ids used
// in the body would resolve to nothing.
const char DOCUMENT_RELS[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
    "Target=\"styles.xml\"/>"
    "</Relationships>";

// Core properties, holding only a fixed creator name.
const char CORE[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<cp:coreProperties "
    "xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
    "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:creator>禾邻通</dc:creator></"
    "cp:coreProperties>";

// The default run font and a size of 21 half points apply to all text. The style ids Heading1 to
// Heading3 and TableGrid are the ones add_heading and add_table refer to. Heading sizes are 32, 28
// and 24 half points, and each heading keeps with the next paragraph and carries an outline level.
// TableGrid draws single borders on every edge and between cells.
const char STYLES[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
    "<w:docDefaults><w:rPrDefault><w:rPr>"
    "<w:rFonts w:ascii=\"Times New Roman\" w:hAnsi=\"Times New Roman\" w:eastAsia=\"宋体\" "
    "w:cs=\"Times New Roman\"/>"
    "<w:sz w:val=\"21\"/><w:szCs w:val=\"21\"/><w:lang w:val=\"en-US\" w:eastAsia=\"zh-CN\"/>"
    "</w:rPr></w:rPrDefault><w:pPrDefault/></w:docDefaults>"
    "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name "
    "w:val=\"Normal\"/><w:qFormat/></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/><w:basedOn "
    "w:val=\"Normal\"/>"
    "<w:next w:val=\"Normal\"/><w:qFormat/><w:pPr><w:keepNext/><w:spacing w:before=\"240\" "
    "w:after=\"120\"/><w:outlineLvl w:val=\"0\"/></w:pPr>"
    "<w:rPr><w:b/><w:bCs/><w:sz w:val=\"32\"/><w:szCs w:val=\"32\"/></w:rPr></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"Heading2\"><w:name w:val=\"heading 2\"/><w:basedOn "
    "w:val=\"Normal\"/>"
    "<w:next w:val=\"Normal\"/><w:qFormat/><w:pPr><w:keepNext/><w:spacing w:before=\"200\" "
    "w:after=\"100\"/><w:outlineLvl w:val=\"1\"/></w:pPr>"
    "<w:rPr><w:b/><w:bCs/><w:sz w:val=\"28\"/><w:szCs w:val=\"28\"/></w:rPr></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"Heading3\"><w:name w:val=\"heading 3\"/><w:basedOn "
    "w:val=\"Normal\"/>"
    "<w:next w:val=\"Normal\"/><w:qFormat/><w:pPr><w:keepNext/><w:spacing w:before=\"160\" "
    "w:after=\"80\"/><w:outlineLvl w:val=\"2\"/></w:pPr>"
    "<w:rPr><w:b/><w:bCs/><w:sz w:val=\"24\"/><w:szCs w:val=\"24\"/></w:rPr></w:style>"
    "<w:style w:type=\"table\" w:default=\"1\" w:styleId=\"TableNormal\"><w:name w:val=\"Normal "
    "Table\"/><w:uiPriority w:val=\"99\"/>"
    "<w:semiHidden/><w:tblPr><w:tblInd w:w=\"0\" w:type=\"dxa\"/><w:tblCellMar><w:top w:w=\"0\" "
    "w:type=\"dxa\"/>"
    "<w:left w:w=\"108\" w:type=\"dxa\"/><w:bottom w:w=\"0\" w:type=\"dxa\"/><w:right w:w=\"108\" "
    "w:type=\"dxa\"/></w:tblCellMar></w:tblPr></w:style>"
    "<w:style w:type=\"table\" w:styleId=\"TableGrid\"><w:name w:val=\"Table Grid\"/><w:basedOn "
    "w:val=\"TableNormal\"/><w:uiPriority w:val=\"59\"/>"
    "<w:tblPr><w:tblBorders><w:top w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"auto\"/>"
    "<w:left w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"auto\"/><w:bottom "
    "w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"auto\"/>"
    "<w:right w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"auto\"/><w:insideH "
    "w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"auto\"/>"
    "<w:insideV w:val=\"single\" w:sz=\"4\" w:space=\"0\" "
    "w:color=\"auto\"/></w:tblBorders></w:tblPr></w:style>"
    "</w:styles>";
}  // namespace

// The body is collected as XML text, piece by piece, in the order of the add_* calls. save wraps
// it only at the end, so it can be called more than once.
struct DocxBuilder::Impl {
    QString body;
};

DocxBuilder::DocxBuilder() : d(std::make_unique<Impl>()) {}
DocxBuilder::~DocxBuilder() = default;

// Levels are clamped to the three heading styles defined in STYLES: 0 or less becomes Heading1,
// and 5 becomes Heading3.
void DocxBuilder::add_heading(const QString& text, int level, const TextStyle& style) {
    d->body += paragraph_xml(text, QStringLiteral("Heading%1").arg(std::clamp(level, 1, 3)), style);
}

void DocxBuilder::add_paragraph(const QString& text, const TextStyle& style) {
    d->body += paragraph_xml(text, QString(), style);
}

// The widest row sets the column count, and shorter rows are padded with empty cells. With no
// columns at all (no rows, or only empty rows) nothing is added.
void DocxBuilder::add_table(const TableRows& rows, const QString& style_name, double header_size_pt,
                            double body_size_pt, bool header_bold) {
    int columns = 0;
    for (const QStringList& row : rows) columns = std::max(columns, int(row.size()));
    if (columns == 0) return;
    // Style ids are the names without blanks ("Table Grid" -> "TableGrid").
    QString style_id = style_name;
    style_id.remove(QLatin1Char(' '));
    // Columns share one fixed width: with 4 columns each is 2250. The total stays just within the
    // 9026 left between the 1440 margins on an 11906-wide page.
    const int width = 9000 / columns;  // twentieths of a point across an A4 text width
    QString xml =
        QStringLiteral(
            "<w:tbl><w:tblPr><w:tblStyle w:val=\"%1\"/><w:tblW w:w=\"0\" w:type=\"auto\"/>"
            "<w:tblLook w:val=\"04A0\" w:firstRow=\"1\" w:lastRow=\"0\" w:firstColumn=\"1\" "
            "w:lastColumn=\"0\" w:noHBand=\"0\" w:noVBand=\"1\"/></w:tblPr><w:tblGrid>")
            .arg(xml_escape(style_id));
    for (int c = 0; c < columns; ++c) xml += QStringLiteral("<w:gridCol w:w=\"%1\"/>").arg(width);
    xml += QStringLiteral("</w:tblGrid>");
    for (int r = 0; r < rows.size(); ++r) {
        // Only the first row is treated as the header: it alone gets header_size_pt and, when
        // asked, bold.
        const bool header = r == 0;
        xml += QStringLiteral("<w:tr>");
        for (int c = 0; c < columns; ++c) {
            // Cells beyond a short row's length get empty text and so no run.
            const QString text = c < rows.at(r).size() ? rows.at(r).at(c) : QString();
            // Each cell gets an explicit width and always contains a paragraph, even when empty,
            // because a table cell with no paragraph is invalid in this format.
            xml += QStringLiteral("<w:tc><w:tcPr><w:tcW w:w=\"%1\" w:type=\"dxa\"/></w:tcPr><w:p>")
                       .arg(width);
            if (!text.isEmpty())
                xml += run_xml(text, header && header_bold, header ? header_size_pt : body_size_pt,
                               QString());
            xml += QStringLiteral("</w:p></w:tc>");
        }
        xml += QStringLiteral("</w:tr>");
    }
    xml += QStringLiteral("</w:tbl>");
    d->body += xml;
}

// Assembles document.xml around the collected body and writes the fixed parts alongside it.
bool DocxBuilder::save(const QString& path, QString* error) const {
    // The section properties close the body: an A4 page (11906 by 16838 twentieths of a point)
    // with 1440 margins on all four sides, the margins the table widths are fitted to.
    const QString document =
        QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
            "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
            "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/"
            "relationships\"><w:body>") +
        d->body +
        QStringLiteral(
            "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:top=\"1440\" "
            "w:right=\"1440\" "
            "w:bottom=\"1440\" w:left=\"1440\" w:header=\"851\" w:footer=\"992\" w:gutter=\"0\"/>"
            "</w:sectPr></w:body></w:document>");
    // Part paths must match the targets in ROOT_RELS and DOCUMENT_RELS and the Overrides in
    // CONTENT_TYPES. A renamed part has to be renamed in all of them.
    const QList<QPair<QString, QByteArray>> parts = {
        {QStringLiteral("[Content_Types].xml"), QByteArray(CONTENT_TYPES)},
        {QStringLiteral("_rels/.rels"), QByteArray(ROOT_RELS)},
        {QStringLiteral("word/document.xml"), document.toUtf8()},
        {QStringLiteral("word/_rels/document.xml.rels"), QByteArray(DOCUMENT_RELS)},
        {QStringLiteral("word/styles.xml"), QByteArray(STYLES)},
        {QStringLiteral("docProps/core.xml"), QByteArray(CORE)},
    };
    // Success or failure, with its error text, is whatever write_new_package reports; nothing else
    // is written here.
    return write_new_package(path, parts, error);
}
