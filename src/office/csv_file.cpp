#include "office/csv_file.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

std::optional<TableRows> parse_csv(const QByteArray& bytes, QString* error, CsvDecoding decoding) {
    // Only the very first character can be a byte-order mark; a second one is data.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                     QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    if (decoding == CsvDecoding::STRICT && decoder.hasError()) {
        if (error) *error = QStringLiteral("文件不是UTF-8编码，请另存为“CSV UTF-8”格式后再试");
        return std::nullopt;
    }
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    // Replacement characters stand for the undecodable bytes; drop them.
    if (decoding == CsvDecoding::DROP_INVALID) text.remove(QChar(0xFFFD));
    TableRows rows;
    QStringList row;
    QString field;
    bool quoted = false;      // inside a quoted field
    bool was_quoted = false;  // the current field began with a quote
    bool row_has_content = false;
    const int n = int(text.size());
    for (int i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < n && text.at(i + 1) == QLatin1Char('"')) {
                    field += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
            continue;
        }
        if (c == QLatin1Char('"') && field.isEmpty() && !was_quoted) {
            quoted = was_quoted = true;
            row_has_content = true;
        } else if (c == QLatin1Char(',')) {
            row << field;
            field.clear();
            was_quoted = false;
            row_has_content = true;
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n')) ++i;
            if (row_has_content || !field.isEmpty()) row << field;
            rows << row;  // a blank line is an empty row, as Python's csv module gives
            row.clear();
            field.clear();
            was_quoted = false;
            row_has_content = false;
        } else {
            field += c;
            row_has_content = true;
        }
    }
    if (quoted) {
        if (error) *error = QStringLiteral("CSV格式错误：引号没有闭合");
        return std::nullopt;
    }
    if (row_has_content || !field.isEmpty()) {
        row << field;
        rows << row;
    }
    return rows;
}

std::optional<TableRows> read_csv(const QString& path, QString* error, CsvDecoding decoding) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error) *error = QStringLiteral("无法打开文件：") + file.errorString();
        return std::nullopt;
    }
    return parse_csv(file.readAll(), error, decoding);
}

QByteArray csv_bytes(const TableRows& rows) {
    QString out;
    for (const QStringList& row : rows) {
        // A lone empty field is written quoted so that it reads back as one field.
        if (row.size() == 1 && row.first().isEmpty()) out += QStringLiteral("\"\"");
        for (int i = 0; i < row.size(); ++i) {
            if (i) out += QLatin1Char(',');
            const QString& cell = row.at(i);
            if (cell.contains(QLatin1Char(',')) || cell.contains(QLatin1Char('"')) ||
                cell.contains(QLatin1Char('\n')) || cell.contains(QLatin1Char('\r'))) {
                QString escaped = cell;
                escaped.replace(QLatin1Char('"'), QStringLiteral("\"\""));
                out += QLatin1Char('"') + escaped + QLatin1Char('"');
            } else {
                out += cell;
            }
        }
        out += QStringLiteral("\r\n");
    }
    return QByteArray("\xEF\xBB\xBF") + out.toUtf8();
}

bool write_csv(const QString& path, const TableRows& rows, QString* error) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error) *error = QStringLiteral("无法写入文件：") + file.errorString();
        return false;
    }
    file.write(csv_bytes(rows));
    if (!file.commit()) {
        if (error) *error = QStringLiteral("无法写入文件：") + file.errorString();
        return false;
    }
    return true;
}
