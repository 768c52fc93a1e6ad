/*
 * Writes, for each name and data pair, a local header followed by the raw bytes, and collects a
 * matching central directory record that points back to that header's offset. All central records
 * are appended after the last entry, then an end record gives the entry count, the directory's
 * size and its offset. Flags, times, dates, extra fields and comments are all zero.
 */
#pragma once
// Builds a zip package in memory with uncompressed entries, so that fuzzers can reach the XML
// parsers of a part without first having to invent a valid deflate stream.
#include <zlib.h>
#include <QByteArray>
#include <QList>
#include <QPair>

inline QByteArray stored_zip(const QList<QPair<QByteArray, QByteArray>>& entries) {
    // Every field is written little-endian, low byte first; u32 is two u16 halves, low half first.
    auto u16 = [](QByteArray& b, unsigned v) {
        b.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF));
    };
    auto u32 = [&](QByteArray& b, unsigned v) {
        u16(b, v & 0xFFFF);
        u16(b, v >> 16);
    };
    QByteArray out, central;
    for (const auto& [name, data] : entries) {
        const unsigned crc =
            unsigned(crc32(0, reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size())));
        const unsigned offset = unsigned(out.size());
        u32(out, 0x04034b50);
        u16(out, 20);
        // Flags, compression method 0 (stored), time and date are all zero, so both size fields
        // equal the data length.
        u16(out, 0);
        u16(out, 0);
        u16(out, 0);
        u16(out, 0);
        u32(out, crc);
        u32(out, unsigned(data.size()));
        u32(out, unsigned(data.size()));
        u16(out, unsigned(name.size()));
        u16(out, 0);
        out += name;
        out += data;
        u32(central, 0x02014b50);
        u16(central, 20);
        u16(central, 20);
        u16(central, 0);
        u16(central, 0);
        u16(central, 0);
        u16(central, 0);
        u32(central, crc);
        u32(central, unsigned(data.size()));
        u32(central, unsigned(data.size()));
        u16(central, unsigned(name.size()));
        u16(central, 0);
        u16(central, 0);
        u16(central, 0);
        u16(central, 0);
        u32(central, 0);
        // Points the central record back at this entry's local header, whose offset was taken
        // before the header was written.
        u32(central, offset);
        central += name;
    }
    const unsigned central_offset = unsigned(out.size());
    out += central;
    // End record: no disk split, the entry count twice, then the directory's size and offset, and
    // an empty comment.
    u32(out, 0x06054b50);
    u16(out, 0);
    u16(out, 0);
    u16(out, unsigned(entries.size()));
    u16(out, unsigned(entries.size()));
    u32(out, unsigned(central.size()));
    u32(out, central_offset);
    u16(out, 0);
    return out;
}
