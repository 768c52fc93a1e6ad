/*
 * Answers one typed question: query trims it, scores the intents with probes that call back into
 * this engine's certificate detection and label map, lets pick_intent choose, and hands the
 * QueryResult to the matching answer function. The register intents share one connection, which
 * query opens for that call. Cross queries open their own connection. A std::exception that
 * escapes an answer becomes the result's message, and the chosen intent stays in the result.
 */
#include "assistant/local_query_engine.h"

#include "assistant/cross_query.h"
#include "assistant/knowledge_base.h"
#include "assistant/label_table_map.h"
#include "assistant/question_text.h"
#include "assistant/resident_answers.h"
#include "core/clock.h"
#include "core/console.h"
#include "core/paths.h"
#include "core/sqlite_db.h"

#include <QDir>
#include <QFileInfo>

namespace assistant {

LocalQueryEngine::LocalQueryEngine(const QString& db_path)
    : m_labels(LabelTableMap::shared()), m_db_path(db_path.isEmpty() ? DB_NAME() : db_path) {
    // The photo folder sits beside the database: a database at D/village.db gives D/id_cards.
    m_id_card_dir = QFileInfo(m_db_path).absoluteDir().filePath(QStringLiteral("id_cards"));
}

LocalQueryEngine::~LocalQueryEngine() = default;

LocalQueryEngine& LocalQueryEngine::shared(const QString& db_path) {
    // A function-local static is built on the first call, and C++ guarantees a single construction
    // even if threads race.
    static LocalQueryEngine engine(db_path);
    return engine;
}

std::unique_ptr<SqliteConnection> LocalQueryEngine::connect() const {
    // An existing database only: a question never creates an empty file.
    return std::make_unique<SqliteConnection>(
        m_db_path, SqliteConnection::DEFAULT_BUSY_TIMEOUT_MS, SqliteConnection::Mode::ReadWrite);
}

CrossQueryResult LocalQueryEngine::cross_query(const QStringList& labels) const {
    try {
        auto conn = connect();
        return run_cross_query(*conn, m_labels, labels);
    } catch (const DbError& e) {
        // Only DbError is caught here. The labels come back with an empty person list, a count of
        // 0 and the error text.
        CrossQueryResult result;
        result.labels = labels;
        result.message = QStringLiteral("交叉查询出错：") + e.text();
        return result;
    }
}

QueryResult LocalQueryEngine::query(const QString& user_input) const {
    QueryResult result;
    const QString question = user_input.trimmed();
    // Whitespace-only input stops here as intent unknown, with no scoring and no database access.
    if (question.isEmpty()) {
        result.intent = QStringLiteral("unknown");
        result.message = QStringLiteral("请输入查询内容");
        return result;
    }
    try {
        // The certificate detection of the scoring is kept for the answer.
        std::optional<CertificateRequest> certificate;
        // Both probes capture by reference and run only inside score_intents, so certificate is
        // final before the branches below read it.
        const IntentProbes probes{
            [&](const QString& text) {
                certificate = detect_cert_request(text);
                return certificate.has_value();
            },
            [&](const QString& text) { return int(m_labels.extract_labels(text).size()); }};
        result.intent = pick_intent(score_intents(question, probes));
        const QString& intent = result.intent;
        if (intent == QLatin1String("chat")) {
            result.chat_reply = chat_reply(question, now_local().time().hour());
            result.message = *result.chat_reply;
            result.title = QStringLiteral("知禾的问候");
        } else if (intent == QLatin1String("certificate")) {
            // certificate is empty when this intent won on keywords alone: 开证明 scores 8, plus 6
            // for 证明 with 开, even when no request is detected.
            answer_certificate(certificate, result);
        } else if (intent == QLatin1String("cross_query")) {
            // Labels are read again from the trimmed question, while the scoring counted them on
            // its lowercased copy.
            const QStringList labels = m_labels.extract_labels(question);
            result.cross_query = cross_query(labels);
            result.title = QStringLiteral("交叉查询：") + labels.join(QStringLiteral(" ∩ "));
            result.message = result.cross_query->message;
        } else if (intent == QLatin1String("knowledge")) {
            answer_knowledge(question, result);
        } else {
            // Any intent not matched below, person included, goes to answer_person.
            auto conn = connect();
            if (intent == QLatin1String("stats"))
                answer_stats(*conn, question, result);
            else if (intent == QLatin1String("idcard"))
                answer_idcard(*conn, question, m_id_card_dir, result);
            else if (intent == QLatin1String("household"))
                answer_household(*conn, question, result);
            else if (intent == QLatin1String("tag"))
                answer_tags(*conn, question, result);
            else
                answer_person(*conn, question, m_id_card_dir, result);
        }
    } catch (const std::exception& e) {
        const QString error = QString::fromUtf8(e.what());
        console_print(QStringLiteral("[知禾] 查询出错: ") + error);
        result.message = QStringLiteral("查询出错：") + error;
    }
    return result;
}

}  // namespace assistant
