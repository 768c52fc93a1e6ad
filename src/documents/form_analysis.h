#pragma once
// Reading a civil-affairs application form (.docx): who the applicant is and what each person
// table holds (family members, supporters, moved-out children, related households), recognised
// by the table's header texts and the heading before it.

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class DocxDocument;

// The kinds of person table, as stored in FormTable::type.
namespace form_table {
inline const QString FAMILY_MEMBERS = QStringLiteral("family_members");
inline const QString SUPPORTERS = QStringLiteral("supporters");
inline const QString MOVED_OUT_CHILDREN = QStringLiteral("moved_out_children");
inline const QString FAMILY_RELATIONS = QStringLiteral("family_relations");
inline const QString UNKNOWN = QStringLiteral("unknown");
}  // namespace form_table

struct FormTable {
    int index = 0;  // among the body's top-level tables
    int rows = 0;
    int cols = 0;  // grid columns of the widest row
    QString type = form_table::UNKNOWN;
    int header_row = -1;                  // 0-based; -1 when unknown
    QList<QPair<QString, int>> columns;   // field → 0-based grid column, in keyword-set order
    QString context;                      // the last non-blank paragraph before the table

    // The column of a field; -1 when the table has none.
    int column(const QString& field) const;
};

struct FormAnalysis {
    int paragraph_count = 0;
    int table_count = 0;
    QList<FormTable> tables;
    QString applicant_name;  // empty when none was recognised

    int count_of_type(const QString& type) const;
};

// The form's analysis; a file that cannot be opened gives an empty analysis and `error`.
FormAnalysis analyze_document(const QString& path, QString* error = nullptr);
FormAnalysis analyze_document(const DocxDocument& document);

enum class KeywordSet { FAMILY, SUPPORTER, STANDARD };
// One row of cell texts against a keyword set: each field's first column (left to right) whose
// text contains one of the field's texts, fields in set order. The texts are compared with line
// breaks and blanks removed.
QList<QPair<QString, int>> match_keyword_set(KeywordSet set, const QStringList& cells);

// The lines the chat shows after analysing a form.
QString analysis_summary_text(const FormAnalysis& analysis);
