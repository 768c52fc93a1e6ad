#pragma once
// One table row's cell texts as UTF-8 in a single buffer: what the streaming readers hand out,
// so that a row costs no string per cell. Reused from row to row without giving back its room.

#include <QStringList>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TextRow {
public:
    void clear() {
        m_bytes.clear();
        m_cells.clear();
    }
    // Cells up to the last one set (a cell beyond reads as empty text).
    int size() const { return int(m_cells.size()); }
    bool empty() const { return m_cells.empty(); }
    std::string_view cell(int column) const {
        if (column < 0 || column >= size()) return {};
        const Cell& c = m_cells[size_t(column)];
        return std::string_view(m_bytes.data() + c.begin, c.size);
    }
    // Cells may be set in any order; a later text for a column replaces the earlier one.
    void set(int column, std::string_view text);

    // From and to cells as Qt strings (a CSV row, a table row).
    void assign(const QStringList& cells);
    QStringList to_strings() const;

private:
    struct Cell {
        uint32_t begin = 0;
        uint32_t size = 0;
    };
    std::string m_bytes;
    std::vector<Cell> m_cells;
};
