#pragma once
// The check for a newer version: the update document fetched from the build-time update URL
// and what the about page tells the user about it.

#include "core/ui_message.h"

#include <QByteArray>
#include <QString>

// The build-time settings; empty when the build set none.
QString update_document_url();
QString app_download_url();

// How long the whole check may take.
constexpr int UPDATE_CHECK_TIMEOUT_MS = 5000;

// What the request brought: the parsed document's fields, or the reason there is none.
struct UpdateDocument {
    enum class Outcome { Parsed, Unreachable, Failed, Empty };
    Outcome outcome = Outcome::Unreachable;
    QString error;  // Failed: the text for "更新检查失败：…"
    QString version;
    QString download_url;
    QString release_notes;
};

// Reads the body of a fetched update document (UTF-8 JSON).
UpdateDocument parse_update_document(const QByteArray& body);
// Fetches and reads the document at `url` with the program's User-Agent; blocks for at most
// the timeout, so it runs on a worker thread. An empty URL or any transport or HTTP failure
// is Unreachable.
UpdateDocument fetch_update_document(const QString& url, int timeout_ms = UPDATE_CHECK_TIMEOUT_MS);

// What the user is told: a message, or for a newer version the question whether to download.
struct UpdateVerdict {
    bool newer = false;
    UiMessage message;  // when not newer
    QString question;  // when newer: "发现新版本 V…" with the notes and "是否前往下载？"
    QString download_url;  // when newer, possibly empty
};
UpdateVerdict judge_update(const UpdateDocument& document, const QString& current_version);
