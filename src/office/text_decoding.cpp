#include "office/text_decoding.h"

#include <QStringDecoder>

QString decode_text_bytes(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError()) {
        // GB18030 text read as UTF-8 fails at nearly every Chinese character; UTF-8 text with a
        // damaged byte here and there fails at few, and stays UTF-8.
        const qsizetype bad = text.count(QChar(0xFFFD));
        qsizetype non_ascii = 0;
        for (const QChar c : text) non_ascii += c.unicode() > 0x7F ? 1 : 0;
        bool decoded = false;
        if (bad * 2 >= non_ascii) {
            // Qt reaches GB18030 through ICU; without it the lenient UTF-8 stands.
            QStringDecoder gb18030("GB18030", QStringDecoder::Flag::Stateless);
            if (gb18030.isValid()) {
                QString candidate = gb18030.decode(bytes);
                if (!gb18030.hasError()) {
                    text = candidate;
                    decoded = true;
                }
            }
        }
        if (!decoded) text.remove(QChar(0xFFFD));
    }
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    text.remove(QChar(0));
    return text;
}
