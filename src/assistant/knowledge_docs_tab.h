#pragma once
// The tab "📚 知识库" of "知禾智库": import documents (read and written on a worker thread, with
// a progress bar), try the search, list and delete documents.

#include "assistant/knowledge_base.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTextEdit;

class KnowledgeDocsTab : public QWidget {
    Q_OBJECT

public:
    explicit KnowledgeDocsTab(QWidget* parent = nullptr);

    QPushButton* import_button = nullptr;
    QPushButton* refresh_button = nullptr;
    QLineEdit* search_edit = nullptr;
    QPushButton* search_button = nullptr;
    QTextEdit* result_box = nullptr;
    QListWidget* doc_list = nullptr;
    QPushButton* delete_button = nullptr;
    QProgressBar* progress = nullptr;
    QLabel* progress_label = nullptr;

    // True while an import runs (tests wait for its end).
    bool importing() const { return m_importing; }

public slots:
    void import_document();
    // Imports one file on a worker thread; the result comes back as import_finished.
    void start_import(const QString& path);
    void load_documents();
    void search_knowledge();
    void delete_selected_document();

signals:
    void import_finished(bool ok, const QString& message);

private:
    void show_progress(int done, int total);
    void end_import(bool ok, const QString& message);

    KnowledgeBase m_kb;
    bool m_importing = false;
};

// The search test's report: the query, how many chunks from how many documents, then each
// document's chunks (cut to 200 characters).
QString knowledge_search_report(const QString& query, const QList<KnowledgeChunk>& chunks);
