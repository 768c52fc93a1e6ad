/*
 * Reads the record stream of a legacy .xls file straight from its compound-file container.
 * Compound loads the header, the allocation tables, the directory and the mini stream once in
 * load(); stream() then gathers a named stream by following its sector chain. read_xls_records
 * scans the workbook globals for sheet positions, number formats and XF records. It marks which XF
 * indexes carry a non-date format that has date letters, then walks each sheet's records to
 * collect formula cell positions and the numbers of cells styled that way. Any failure yields an
 * empty or partial result rather than an error.
 */
#include "office/xls_formulas.h"

#include "office/cell_text.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {
// Little-endian; callers keep at + 1 inside b.
uint16_t u16(const QByteArray& b, qsizetype at) {
    return uint16_t(uint8_t(b[at]) | (uint8_t(b[at + 1]) << 8));
}
uint32_t u32(const QByteArray& b, qsizetype at) {
    return u16(b, at) | (uint32_t(u16(b, at + 2)) << 16);
}

constexpr uint32_t END_OF_CHAIN = 0xFFFFFFFE;

// The compound file container of old Office documents: just enough to read one stream.
class Compound {
public:
    explicit Compound(const QByteArray& file) : m_file(file) {}

    bool load() {
        // Files under 512 bytes or without the container signature are rejected.
        if (m_file.size() < 512 || !m_file.startsWith(QByteArray::fromHex("D0CF11E0A1B11AE1")))
            return false;
        const int shift = u16(m_file, 30);
        const int mini_shift = u16(m_file, 32);
        // The sector size is 1 << shift, so 9 gives 512 and 12 gives 4096; mini sectors must be 64
        // bytes.
        if (shift != 9 && shift != 12) return false;
        if (mini_shift != 6) return false;
        m_sector = 1 << shift;
        m_mini_sector = 1 << mini_shift;
        m_mini_cutoff = u32(m_file, 56);
        // No valid chain or table is longer than the file has sectors.
        m_sector_count = size_t(m_file.size() / m_sector);
        // Sectors of the allocation table: 109 in the header, the rest in a chain of DIFAT sectors.
        std::vector<uint32_t> fat_sectors;
        for (int i = 0; i < 109; ++i) {
            const uint32_t s = u32(m_file, 76 + 4 * i);
            // Entries at or above 0xFFFFFFFA are not taken as sector numbers and are skipped.
            if (s < 0xFFFFFFFA) fat_sectors.push_back(s);
        }
        uint32_t difat = u32(m_file, 68);
        // guard caps the walk at the file's sector count, so a DIFAT chain that loops still ends.
        for (size_t guard = 0; difat < 0xFFFFFFFA && guard < m_sector_count; ++guard) {
            if (!sector_ok(difat)) return false;
            const qsizetype at = offset(difat);
            // Every entry but the last holds a FAT sector number, and the last links to the next
            // DIFAT sector: a 512-byte sector gives 127 numbers and a link.
            const int per = m_sector / 4 - 1;
            for (int i = 0; i < per; ++i) {
                const uint32_t s = u32(m_file, at + 4 * i);
                if (s < 0xFFFFFFFA) fat_sectors.push_back(s);
            }
            difat = u32(m_file, at + 4 * per);
        }
        // A table needing more sectors than the file has cannot be valid.
        if (fat_sectors.size() > m_sector_count) return false;
        for (uint32_t s : fat_sectors) {
            if (!sector_ok(s)) return false;
            const qsizetype at = offset(s);
            // Each FAT sector adds m_sector / 4 entries, each holding the next sector of the
            // sector with that index.
            for (int i = 0; i < m_sector / 4; ++i) m_fat.push_back(u32(m_file, at + 4 * i));
        }
        // The directory is read whole (size 0), and an empty directory makes the file unreadable.
        m_directory = chain(u32(m_file, 48), m_fat, false, 0);
        if (m_directory.isEmpty()) return false;
        // When this chain is empty, m_minifat stays empty.
        const QByteArray minifat_bytes = chain(u32(m_file, 60), m_fat, false, 0);
        for (qsizetype i = 0; i + 4 <= minifat_bytes.size(); i += 4)
            m_minifat.push_back(u32(minifat_bytes, i));
        // The root entry's stream holds the small streams.
        m_mini_stream = chain(u32(m_directory, 116), m_fat, false, 0);
        return true;
    }

    // The stream of that name (first match in the directory), or empty.
    QByteArray stream(const QString& name) const {
        // Directory entries are 128 bytes, and only those whose type byte is 2 count. The name
        // length is in bytes and includes a terminating zero, so "Workbook" is stored with length
        // 18: 18 / 2 - 1 = 8 characters.
        for (qsizetype at = 0; at + 128 <= m_directory.size(); at += 128) {
            const int length = u16(m_directory, at + 64);
            if (m_directory[at + 66] != 2 || length < 2 || length > 64) continue;
            const QString entry = QString::fromUtf16(
                reinterpret_cast<const char16_t*>(m_directory.constData() + at), length / 2 - 1);
            if (entry.compare(name, Qt::CaseInsensitive) != 0) continue;
            const uint32_t start = u32(m_directory, at + 116);
            const qint64 size = u32(m_directory, at + 120);
            // Streams under the cutoff live in the mini stream, addressed by mini sectors and the
            // mini FAT, which is why load() reads the mini stream before any stream() call.
            if (size < m_mini_cutoff) return chain(start, m_minifat, true, size);
            return chain(start, m_fat, false, size);
        }
        return {};
    }

private:
    // Sector numbers count from just after the first m_sector bytes: with 512-byte sectors, sector
    // 0 spans bytes 512 to 1023 and needs a file of at least 1024 bytes.
    bool sector_ok(uint32_t s) const { return (qint64(s) + 2) * m_sector <= m_file.size(); }
    qsizetype offset(uint32_t s) const { return qsizetype((qint64(s) + 1) * m_sector); }

    // Follows a chain of sectors; stops at the end, at a bad entry or after as many steps as
    // there are sectors (a loop).
    QByteArray chain(uint32_t start, const std::vector<uint32_t>& table, bool mini,
                     qint64 size) const {
        QByteArray out;
        const int unit = mini ? m_mini_sector : m_sector;
        uint32_t s = start;
        const size_t limit = mini ? size_t(m_mini_stream.size() / unit) : m_sector_count;
        for (size_t steps = 0; s != END_OF_CHAIN; ++steps) {
            // The limit is the number of units available, so a chain needing more steps must
            // revisit a sector.
            if (steps >= limit) return {};  // a loop
            // With an empty table the start sector is read alone, and the loop stops at the check
            // below.
            if (s >= table.size() && !table.empty()) return {};
            if (mini) {
                const qsizetype at = qsizetype(s) * unit;
                if (at + unit > m_mini_stream.size()) return {};
                out.append(m_mini_stream.constData() + at, unit);
            } else {
                if (!sector_ok(s)) return {};
                out.append(m_file.constData() + offset(s), unit);
            }
            // With a known size reading stops once enough bytes are in, and the result is cut to
            // that size; a chain too short for its size yields empty.
            if (size > 0 && out.size() >= size) break;
            if (table.empty()) break;
            s = table[s];
        }
        if (size > 0) {
            if (out.size() < size) return {};
            out.truncate(qsizetype(size));
        }
        return out;
    }

    // Only a reference is kept, so the file bytes must outlive the Compound.
    const QByteArray& m_file;
    int m_sector = 512;
    size_t m_sector_count = 0;
    int m_mini_sector = 64;
    qint64 m_mini_cutoff = 4096;
    std::vector<uint32_t> m_fat;
    std::vector<uint32_t> m_minifat;
    QByteArray m_directory;
    QByteArray m_mini_stream;
};

// A count byte, then in BIFF8 a flags byte whose low bit selects two bytes per character; the
// count is cut at the record's end.
QString sheet_name(const QByteArray& data, qsizetype at, qsizetype end, bool biff8) {
    if (at >= end) return {};
    const int count = uint8_t(data[at]);
    if (!biff8) return QString::fromLatin1(data.mid(at + 1, qMin<qsizetype>(count, end - at - 1)));
    if (at + 1 >= end) return {};
    const bool wide = data[at + 1] & 1;
    const qsizetype first = at + 2;
    if (wide) {
        const qsizetype chars = qMin<qsizetype>(count, (end - first) / 2);
        QString name;
        for (qsizetype i = 0; i < chars; ++i) name += QChar(u16(data, first + 2 * i));
        return name;
    }
    return QString::fromLatin1(data.mid(first, qMin<qsizetype>(count, end - first)));
}

// A FORMAT record's code: BIFF8 a counted string with a flags byte, earlier versions bytes.
QString format_code(const QByteArray& data, qsizetype at, qsizetype end, bool biff8) {
    if (!biff8) {
        if (at >= end) return {};
        const int count = uint8_t(data[at]);
        return QString::fromLatin1(data.mid(at + 1, qMin<qsizetype>(count, end - at - 1)));
    }
    // In BIFF8 the count takes two bytes and the flags byte follows it.
    if (at + 3 > end) return {};
    const int count = u16(data, at);
    const bool wide = data[at + 2] & 1;
    const qsizetype first = at + 3;
    if (!wide) return QString::fromLatin1(data.mid(first, qMin<qsizetype>(count, end - first)));
    QString code;
    // Stops at the record's end even when count claims more characters.
    for (qsizetype i = 0; i < count && first + 2 * i + 1 < end; ++i)
        code += QChar(u16(data, first + 2 * i));
    return code;
}

// A number format FreeXL may take for a date while it is none: letters of a date or time
// somewhere (inside quotes or brackets too), but not outside them.
bool looks_like_date_to_freexl(const QString& code) {
    // The first such letter settles it, wherever it stands; the answer then rests on
    // is_date_format_code alone, and a code with none of the letters gives false.
    for (const QChar c : code)
        if (QStringLiteral("dmyhsDMYHS").contains(c)) return !is_date_format_code(code);
    return false;
}

XlsNumber rk_number(uint32_t rk) {
    XlsNumber number;
    // With bit 1 set the upper 30 bits are a signed integer: (5 << 2) | 2 = 22 gives 5 with
    // integer true, and 23 adds bit 0, giving 0.05 with integer false. Otherwise the upper 30 bits
    // become the top of a double whose lower 32 bits are zero.
    if (rk & 2) {
        number.value = double(int32_t(rk) >> 2);
        number.integer = !(rk & 1);
    } else {
        const uint64_t bits = uint64_t(rk & 0xFFFFFFFC) << 32;
        std::memcpy(&number.value, &bits, sizeof bits);
    }
    if (rk & 1) number.value /= 100;
    return number;
}

// Eight little-endian bytes taken as an IEEE double.
double f64(const QByteArray& b, qsizetype at) {
    const uint64_t bits = uint64_t(u32(b, at)) | (uint64_t(u32(b, at + 4)) << 32);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}
}  // namespace

QHash<QString, QList<XlsCell>> xls_formula_cells(const QByteArray& file) {
    return read_xls_records(file).formula_cells;
}

XlsRecords read_xls_records(const QByteArray& file) {
    XlsRecords out;
    Compound compound(file);
    if (!compound.load()) return out;
    QByteArray book = compound.stream(QStringLiteral("Workbook"));
    // The stream is looked up as "Workbook" first, then as "Book".
    if (book.isEmpty()) book = compound.stream(QStringLiteral("Book"));
    // Fewer than 8 bytes cannot hold the first record's version field read next.
    if (book.size() < 8) return out;
    // Workbook globals: the BOF record tells the version, sheet records give each sheet's
    // position in the stream.
    const bool biff8 = u16(book, 4) == 0x0600;
    struct Sheet {
        QString name;
        uint32_t position;
    };
    QList<Sheet> sheets;
    QHash<int, QString> formats;  // format index -> code
    std::vector<char> plain_styles;  // per XF: a format FreeXL takes for a date wrongly
    std::vector<int> style_formats;
    qsizetype at = 0;
    while (at + 4 <= book.size()) {
        const uint16_t type = u16(book, at);
        const uint16_t length = u16(book, at + 2);
        const qsizetype data = at + 4;
        // A record running past the stream ends the scan.
        if (data + length > book.size()) break;
        if (type == 0x0085 && length >= 6 && uint8_t(book[data + 5]) == 0)  // worksheet
            sheets.append({sheet_name(book, data + 6, data + length, biff8), u32(book, data)});
        if ((type == 0x041E || type == 0x001E) && length >= 3)  // number format
            formats.insert(u16(book, data), format_code(book, data + 2, data + length, biff8));
        if ((type == 0x00E0 || type == 0x0043) && length >= 4)  // cell style (XF)
            style_formats.push_back(u16(book, data + 2));
        if (type == 0x000A) break;  // end of the globals
        at = data + length;
    }
    // An XF whose format index has no FORMAT record here counts as not plain, so formats without
    // such a record never count.
    for (const int format : style_formats) {
        const auto code = formats.constFind(format);
        plain_styles.push_back(code != formats.constEnd() && looks_like_date_to_freexl(*code));
    }
    // XF indexes beyond the XF records read count as not plain.
    const auto plain_style = [&](uint16_t xf) {
        return xf < plain_styles.size() && plain_styles[xf];
    };
    for (const Sheet& sheet : sheets) {
        // operator[] creates the entries, so every sheet gets lists even when nothing is found;
        // sheets sharing a name share them.
        QList<XlsCell>& cells = out.formula_cells[sheet.name];
        QHash<quint32, XlsNumber>& numbers = out.plain_numbers[sheet.name];
        // The position is an offset into the stream taken from the sheet record; one past the end
        // reads nothing.
        at = sheet.position;
        while (at + 4 <= book.size()) {
            const uint16_t type = u16(book, at);
            const uint16_t length = u16(book, at + 2);
            const qsizetype data = at + 4;
            if (data + length > book.size()) break;
            if ((type == 0x0006 || type == 0x0206 || type == 0x0406) && length >= 4) {
                const XlsCell cell{u16(book, data), u16(book, data + 2)};
                // A cell repeated right after itself is kept once; repeats with other formula
                // cells between them stay.
                if (cells.isEmpty() || !(cells.last() == cell)) cells.append(cell);
            }
            // Row, column and XF, then the eight-byte double at data + 6, stored with integer
            // false.
            if (type == 0x0203 && length >= 14 && plain_style(u16(book, data + 4)))  // NUMBER
                numbers.insert(xls_cell_key(u16(book, data), u16(book, data + 2)),
                               {f64(book, data + 6), false});
            if (type == 0x027E && length >= 10 && plain_style(u16(book, data + 4)))  // RK
                numbers.insert(xls_cell_key(u16(book, data), u16(book, data + 2)),
                               rk_number(u32(book, data + 6)));
            if (type == 0x00BD && length >= 6) {  // MULRK: several RK cells of one row
                const int row = u16(book, data);
                const int first = u16(book, data + 2);
                // After row and first column come 6-byte items (XF, then RK) and 2 trailing bytes:
                // a length of 18 gives items at i = 0 and 1, since i = 2 would need 22 bytes.
                for (int i = 0; 4 + 6 * i + 6 <= length - 2; ++i) {
                    const qsizetype item = data + 4 + 6 * i;
                    if (plain_style(u16(book, item)))
                        numbers.insert(xls_cell_key(row, first + i), rk_number(u32(book, item + 2)));
                }
            }
            // A sheet's scan ends at its own end record.
            if (type == 0x000A) break;
            at = data + length;
        }
    }
    return out;
}
