#pragma once
// The brain of the assistant 知禾: reads the intent of a question typed in Chinese by keyword
// scores, answers it from the registers, the knowledge base or the certificate templates, and
// returns one QueryResult. No language model and no network.
//
// One engine serves the whole process (shared()); it keeps no conversation state, and every
// question's handlers work on a connection of their own, so several questions may run at once
// on different threads.

#include "assistant/query_result.h"

#include <QString>
#include <memory>
#include <mutex>
#include <optional>

class KnowledgeBase;
class SqliteConnection;

namespace assistant {

class LabelTableMap;

// A certificate request found in a question: the resident named and the template.
struct CertificateRequest {
    QString person_name;
    CertTemplateInfo template_info;
};

struct CertificateGeneration {
    std::optional<QString> output_path;  // nothing when no file was written
    QString message;
};

class LocalQueryEngine {
public:
    // An engine on the database file (the data folder's village.db when empty).
    explicit LocalQueryEngine(const QString& db_path = QString());
    ~LocalQueryEngine();
    LocalQueryEngine(const LocalQueryEngine&) = delete;
    LocalQueryEngine& operator=(const LocalQueryEngine&) = delete;

    // The engine of this process, made by the first call (later arguments are ignored).
    static LocalQueryEngine& shared(const QString& db_path = QString());

    // Never throws: a failure becomes the message "查询出错：{error}".
    QueryResult query(const QString& user_input) const;
    CrossQueryResult cross_query(const QStringList& labels) const;

    // Newest first; empty on a database error.
    QList<CertTemplateInfo> get_cert_templates() const;
    std::optional<CertificateRequest> detect_cert_request(const QString& text) const;
    // Fills the template for the resident into cert_output of the data folder and records it
    // (operator "知禾AI"). Never throws.
    CertificateGeneration generate_certificate(const QString& person_name,
                                               const CertTemplateInfo& template_info) const;

    // The knowledge base on the engine's database, made on first use.
    KnowledgeBase& knowledge_base() const;

    const QString& db_path() const { return m_db_path; }
    // The ID-card photo folder beside the database.
    const QString& id_card_dir() const { return m_id_card_dir; }

private:
    std::unique_ptr<SqliteConnection> connect() const;
    void answer_certificate(const std::optional<CertificateRequest>& request,
                            QueryResult& result) const;
    void answer_knowledge(const QString& question, QueryResult& result) const;

    const LabelTableMap& m_labels;
    QString m_db_path;
    QString m_id_card_dir;
    mutable std::once_flag m_knowledge_once;
    mutable std::unique_ptr<KnowledgeBase> m_knowledge;
};

}  // namespace assistant
