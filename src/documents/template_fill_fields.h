#pragma once
// The words a blank template uses for a register's fields: the alias tables that find a
// spreadsheet's header row and match its titles to system fields, the aliases of Word form
// labels, the resident fields the chat's quick fill uses, and the rule for what counts as a
// person's name in a list.

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// System field (a register's column label) → column key, in the register's order.
class FieldMap {
public:
    FieldMap() = default;
    FieldMap(std::initializer_list<QPair<QString, QString>> entries) : m_entries(entries) {}
    explicit FieldMap(QList<QPair<QString, QString>> entries) : m_entries(std::move(entries)) {}

    const QList<QPair<QString, QString>>& entries() const { return m_entries; }
    bool has_field(const QString& field) const { return !column_for(field).isEmpty(); }
    // The column key of a system field; empty for a field the map lacks.
    QString column_for(const QString& field) const;
    // The system field whose column key equals `key` ignoring letter case; empty when none.
    QString field_for_column(const QString& key) const;
    QStringList fields() const;
    QStringList columns() const;
    bool isEmpty() const { return m_entries.isEmpty(); }

private:
    QList<QPair<QString, QString>> m_entries;
};

struct FieldAliases {
    QString field;
    QStringList aliases;
};

// Finds a spreadsheet's header row: field → the titles that stand for it.
const QList<FieldAliases>& header_alias_table();
// Matches template titles to a register's system fields.
const QList<FieldAliases>& field_alias_dictionary();
// Matches the label cells of Word forms (the person fields, and the village group).
const QList<FieldAliases>& word_field_aliases();

// The field of the header alias table a spreadsheet cell stands for: equal to an alias, or, for
// a text of at most 8 characters, containing or contained in an alias of 2 characters or more.
// Empty when none; the table's order decides.
QString header_cell_field(const QString& trimmed_text);

// The field of `field_map` a Word table cell stands for (trimmed text); empty when none.
QString word_cell_field(const QString& text, const FieldMap& field_map);

// The resident fields of the chat's quick fill, in order (年龄 and 所属组 have no resident column
// and so are never filled).
const FieldMap& resident_fill_field_map();

// A name in a person list: 2 to 6 CJK characters and none of the words of totals, signatures
// and page furniture. Spreadsheets use the longer word list (also 编号, 日期, 会计, 页 …);
// Word tables the shorter one.
bool is_sheet_person_name(const QString& trimmed_name);
bool is_word_person_name(const QString& trimmed_name);

// The header row of a spreadsheet list among its first 10 rows: the first row with a cell
// standing for 姓名 and at least 2 distinct fields; the name column is its last 姓名 cell.
// Rows and columns 0-based, -1 when no row qualifies.
struct SheetHeader {
    int row = -1;
    int name_column = -1;
};
SheetHeader find_sheet_header(const QList<QStringList>& rows);
