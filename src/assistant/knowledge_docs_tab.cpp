/*
 * Builds the knowledge tab's widgets, wires its buttons to the slots and fills the document list
 * at once. An import runs on a QThread that works on a copy of the KnowledgeBase and hands
 * progress and the final result back as queued calls on the application object, which reach the
 * tab only while it still exists. m_importing and the disabled import and delete buttons keep a
 * second import or a delete from starting until end_import. The list is reloaded after a
 * successful import or delete, and the search test runs on the GUI thread and is formatted by
 * knowledge_search_report.
 */
#include "assistant/knowledge_docs_tab.h"

#include "ui/page_parts.h"
#include "ui/prompts.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>
#include <QThread>
#include <QVBoxLayout>

namespace {
// Filters for the file dialog; the first group lists every supported extension.
const QString IMPORT_FILTERS = QStringLiteral(
    "所有支持的格式 (*.txt *.md *.docx *.pdf *.xlsx *.xls *.csv);;文本文件 (*.txt *.md);;"
    "Word文档 (*.docx);;PDF文档 (*.pdf);;Excel文件 (*.xlsx *.xls);;CSV文件 (*.csv);;"
    "所有文件 (*.*)");
}  // namespace

// Groups chunks by document in the order each document first appears, and numbers them again from
// 1 within each document. For example, chunks from A, B, A give "找到 3 条相关内容，来自 2 个文档", then A with
// [1] and [2], then B with [1].
QString knowledge_search_report(const QString& query, const QList<KnowledgeChunk>& chunks) {
    if (chunks.isEmpty()) return QStringLiteral("未找到与「%1」相关的内容").arg(query);
    QStringList documents;
    for (const KnowledgeChunk& chunk : chunks)
        if (!documents.contains(chunk.doc_name)) documents << chunk.doc_name;
    // The header is the query, the counts, a ruler of 50 '=' and an empty line before the first
    // document.
    QStringList lines = {QStringLiteral("搜索关键词：") + query,
                         QStringLiteral("找到 %1 条相关内容，来自 %2 个文档")
                             .arg(chunks.size())
                             .arg(documents.size()),
                         QString(50, QLatin1Char('=')), QString()};
    for (const QString& document : documents) {
        lines << QStringLiteral("📖 文档：") + document;
        int k = 0;
        for (const KnowledgeChunk& chunk : chunks) {
            if (chunk.doc_name != document) continue;
            const QString text =
                chunk.content.size() > 200 ? chunk.content.left(200) + "..." : chunk.content;
            lines << QStringLiteral("  [%1] %2").arg(++k).arg(text);
        }
        lines << QString();
    }
    return lines.join(QLatin1Char('\n'));
}

KnowledgeDocsTab::KnowledgeDocsTab(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("knowledgeDocsTab"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(12);
    layout->addWidget(
        text_label(QStringLiteral("知识库管理"), QStringLiteral("sectionTitle"), this));

    auto* buttons = new QHBoxLayout;
    import_button = page_button(QStringLiteral("📥 导入文档"), QStringLiteral("btnSuccess"), this);
    refresh_button = page_button(QStringLiteral("🔄 刷新"), QStringLiteral("btnDefault"), this);
    buttons->addWidget(import_button);
    buttons->addWidget(refresh_button);
    buttons->addStretch();
    layout->addLayout(buttons);

    progress_label = text_label(QString(), QStringLiteral("hintText"), this);
    progress = new QProgressBar(this);
    progress->setObjectName(QStringLiteral("importProgress"));
    progress_label->hide();
    progress->hide();
    layout->addWidget(progress_label);
    layout->addWidget(progress);

    auto* group = new QGroupBox(QStringLiteral("🔍 搜索测试"), this);
    auto* group_layout = new QVBoxLayout(group);
    auto* search_row = new QHBoxLayout;
    search_edit = new QLineEdit(group);
    search_edit->setPlaceholderText(QStringLiteral("输入关键词测试知识库搜索效果..."));
    search_button = page_button(QStringLiteral("搜索"), QStringLiteral("btnInfo"), group);
    search_row->addWidget(search_edit, 1);
    search_row->addWidget(search_button);
    group_layout->addLayout(search_row);
    result_box = new QTextEdit(group);
    result_box->setReadOnly(true);
    result_box->setPlaceholderText(QStringLiteral("搜索结果将显示在这里..."));
    result_box->setMinimumHeight(120);
    group_layout->addWidget(result_box);
    layout->addWidget(group);

    doc_list = new QListWidget(this);
    doc_list->setObjectName(QStringLiteral("knowledgeDocList"));
    layout->addWidget(doc_list, 1);
    delete_button = page_button(QStringLiteral("🗑️ 删除选中文档"),
                                QStringLiteral("btnDanger"), this);
    auto* delete_row = new QHBoxLayout;
    delete_row->addWidget(delete_button);
    delete_row->addStretch();
    layout->addLayout(delete_row);

    connect(import_button, &QPushButton::clicked, this, &KnowledgeDocsTab::import_document);
    connect(refresh_button, &QPushButton::clicked, this, &KnowledgeDocsTab::load_documents);
    connect(search_button, &QPushButton::clicked, this, &KnowledgeDocsTab::search_knowledge);
    connect(search_edit, &QLineEdit::returnPressed, this, &KnowledgeDocsTab::search_knowledge);
    connect(delete_button, &QPushButton::clicked, this,
            &KnowledgeDocsTab::delete_selected_document);
    // Fills the list at construction so the tab opens showing the current documents.
    load_documents();
}

void KnowledgeDocsTab::import_document() {
    const QString path =
        prompts().open_file_name(this, QStringLiteral("选择文档"), QString(), IMPORT_FILTERS);
    // An empty path means the dialog was cancelled.
    if (!path.isEmpty()) start_import(path);
}

void KnowledgeDocsTab::start_import(const QString& path) {
    // A call made while an import runs is ignored without any message, including a direct call to
    // this slot.
    if (m_importing) return;
    m_importing = true;
    // Import and delete stay disabled until end_import; refresh and search stay usable during the
    // import.
    import_button->setEnabled(false);
    delete_button->setEnabled(false);
    progress_label->setText(QStringLiteral("正在导入：") + QFileInfo(path).fileName());
    progress_label->show();
    // Range 0..0 shows a busy bar while the file is read and no total is known yet.
    show_progress(0, 0);
    progress->show();
    // The worker reaches the tab only through queued calls on a guarded pointer: a tab closed
    // meanwhile receives nothing.
    QPointer<KnowledgeDocsTab> tab(this);
    // The worker captures a copy, so it never reads the tab's member from its own thread.
    const KnowledgeBase kb = m_kb;
    QThread* thread = QThread::create([tab, kb, path] {
        // Each step runs later on the GUI thread through qApp's event loop; the guarded pointer is
        // checked only at that moment, so a tab destroyed in the meantime skips the step.
        auto post = [tab](std::function<void(KnowledgeDocsTab*)> step) {
            QMetaObject::invokeMethod(
                qApp,
                [tab, step] {
                    if (tab) step(tab);
                },
                Qt::QueuedConnection);
        };
        // One step per chunk would flood the window with events on a large file: only whole
        // percents are posted.
        int posted = -1;
        const OpResult result = kb.import_document(
            path, QFileInfo(path).fileName(), [&post, &posted](int done, int total) {
                const int percent = total > 0 ? done * 100 / total : -1;
                if (percent == posted) return;
                posted = percent;
                post([done, total](KnowledgeDocsTab* t) { t->show_progress(done, total); });
            });
        // Posted after every progress step, so the end of the import is handled last.
        post([result](KnowledgeDocsTab* t) { t->end_import(result.ok, result.message); });
    });
    // The thread deletes itself once it finishes; no handle to it is kept.
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}

void KnowledgeDocsTab::show_progress(int done, int total) {
    // No total yet while the file is read: a busy bar.
    progress->setRange(0, total);
    progress->setValue(done);
}

// Buttons are re-enabled before the message is shown; the list is reloaded only on success, and
// import_finished is emitted in both cases.
void KnowledgeDocsTab::end_import(bool ok, const QString& message) {
    m_importing = false;
    import_button->setEnabled(true);
    delete_button->setEnabled(true);
    progress->hide();
    progress_label->hide();
    if (ok) {
        prompts().information(this, QStringLiteral("成功"), message);
        load_documents();
    } else {
        prompts().warning(this, QStringLiteral("失败"), message);
    }
    emit import_finished(ok, message);
}

void KnowledgeDocsTab::load_documents() {
    doc_list->clear();
    const QList<KnowledgeDocument> documents = m_kb.list_documents();
    // The placeholder item carries no UserRole data, which is how delete_selected_document
    // recognizes and ignores it.
    if (documents.isEmpty()) {
        doc_list->addItem(QStringLiteral("暂无文档，点击【导入文档】添加"));
        return;
    }
    for (const KnowledgeDocument& document : documents) {
        auto* item = new QListWidgetItem(QStringLiteral("📄 %1  |  %2个分块  |  %3")
                                             .arg(document.doc_name)
                                             .arg(document.chunk_count)
                                             .arg(document.created_at),
                                         doc_list);
        // The name itself, so that a name containing "|" is deleted whole.
        item->setData(Qt::UserRole, document.doc_name);
    }
}

void KnowledgeDocsTab::search_knowledge() {
    // Surrounding blanks are dropped, so a query of spaces alone counts as empty.
    const QString query = search_edit->text().trimmed();
    if (query.isEmpty()) {
        result_box->setPlainText(QStringLiteral("请输入搜索关键词"));
        return;
    }
    // Up to 5 chunks: keyword matches first, then ranked ones.
    result_box->setPlainText(knowledge_search_report(query, m_kb.search(query, 5)));
}

void KnowledgeDocsTab::delete_selected_document() {
    QListWidgetItem* item = doc_list->currentItem();
    // The current item can remain set after the selection is cleared, so it must also be selected.
    if (!item || !item->isSelected()) {
        prompts().information(this, QStringLiteral("提示"), QStringLiteral("请先选择要删除的文档"));
        return;
    }
    const QString name = item->data(Qt::UserRole).toString();
    if (name.isEmpty()) return;  // the "no documents" line
    if (!prompts().question(this, QStringLiteral("确认"),
                            QStringLiteral("确定删除文档【%1】吗？").arg(name)))
        return;
    // On failure the list is left as it was.
    if (!m_kb.delete_document(name)) {
        prompts().warning(this, QStringLiteral("失败"),
                          QStringLiteral("删除文档失败，请查看控制台日志"));
        return;
    }
    load_documents();
}
