#pragma once
// A fast hash over a sequence of texts, eight bytes at a time, each text ended by its length so
// that ("ab", "c") and ("a", "bc") differ. Not for anything an outsider could aim at: the
// in-memory indexes using it confirm every match against the texts themselves.

#include <cstdint>
#include <cstring>
#include <string_view>

class TextHash {
public:
    void add(const char* utf8, size_t size) {
        size_t i = 0;
        for (; i + 8 <= size; i += 8) {
            std::uint64_t word;
            std::memcpy(&word, utf8 + i, 8);
            mix(word);
        }
        std::uint64_t tail = 0;
        std::memcpy(&tail, utf8 + i, size - i);
        mix(tail);
        mix(std::uint64_t(std::uint32_t(size)));
    }
    void add(std::string_view text) { add(text.data(), text.size()); }
    size_t value() const { return size_t(m_hash ^ (m_hash >> 29)); }

private:
    void mix(std::uint64_t word) {
        m_hash = (m_hash ^ word) * 0x9E3779B97F4A7C15ULL;
        m_hash ^= m_hash >> 32;
    }
    std::uint64_t m_hash = 0xCBF29CE484222325ULL;
};
