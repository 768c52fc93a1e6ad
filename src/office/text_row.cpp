/*
 * Keeps a row's cells as offset and length pairs into one UTF-8 byte string, filled by set or
 * assign and read back by cell or to_strings.
 */
#include "office/text_row.h"

#include <QStringEncoder>

void TextRow::set(int column, std::string_view text) {
    // Skipped columns get zero-length cells; a replaced text stays in m_bytes, so setting one
    // column again and again grows the buffer.
    if (column >= size()) m_cells.resize(size_t(column) + 1);
    m_cells[size_t(column)] = {uint32_t(m_bytes.size()), uint32_t(text.size())};
    m_bytes.append(text);
}

void TextRow::assign(const QStringList& cells) {
    clear();
    QStringEncoder encoder(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
    m_cells.resize(size_t(cells.size()));
    for (qsizetype i = 0; i < cells.size(); ++i) {
        const QString& text = cells.at(i);
        const size_t begin = m_bytes.size();
        // At most three bytes per UTF-16 unit.
        m_bytes.resize(begin + size_t(text.size()) * 3);
        const size_t written =
            size_t(encoder.appendToBuffer(m_bytes.data() + begin, text) - (m_bytes.data() + begin));
        m_bytes.resize(begin + written);
        m_cells[size_t(i)] = {uint32_t(begin), uint32_t(written)};
    }
}

QStringList TextRow::to_strings() const {
    QStringList out;
    out.reserve(size());
    for (int i = 0; i < size(); ++i) {
        const std::string_view text = cell(i);
        out << QString::fromUtf8(text.data(), qsizetype(text.size()));
    }
    return out;
}
