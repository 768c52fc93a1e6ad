#pragma once
// Text files from the office's own PCs: UTF-8 (with or without a byte-order mark) or, as
// Notepad and Excel on a Chinese Windows save them, GB18030 (GBK).

#include <QByteArray>
#include <QString>

// UTF-8 when the bytes are valid UTF-8; else GB18030 when they are valid GB18030; else UTF-8
// with the undecodable bytes dropped. A leading byte-order mark and NUL bytes are dropped.
QString decode_text_bytes(const QByteArray& bytes);
