#pragma once
// The conversation window of the assistant 知禾. Each question runs on a short-lived thread of
// its own and comes back through a queued call; the window renders the answer (chat_result_view)
// and keeps the conversation in the history file. It never waits for a question: several may
// run at once and their answers appear in the order they finish; a question still running when
// the window closes is dropped on arrival.

#include "assistant/chat_history.h"
#include "assistant/query_result.h"

#include <QDialog>
#include <QList>
#include <QVariant>
#include <functional>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QTimer;
class QVBoxLayout;
class ThinkingRow;

class ChatDialog : public QDialog {
    Q_OBJECT

public:
    // Answers one question; runs off the window thread. The default asks the process's engine.
    using AskFunction = std::function<assistant::QueryResult(const QString&)>;

    explicit ChatDialog(QWidget* parent = nullptr, AskFunction ask = {});
    ~ChatDialog() override;

    QPlainTextEdit* input = nullptr;
    QPushButton* send_button = nullptr;
    QPushButton* clear_button = nullptr;
    QPushButton* close_button = nullptr;
    QPushButton* upload_button = nullptr;
    QScrollArea* scroll = nullptr;

    // The conversation as stored.
    const QList<ChatMessage>& history() const { return m_history; }
    // Questions sent whose answer has not arrived yet (and knowledge imports under way).
    int pending() const { return m_pending; }
    // The rows of the conversation area in order (the stretch excluded).
    QList<QWidget*> message_rows() const;
    // The jump targets of the last answer (empty when it had no household or person).
    const QString& last_house_no() const { return m_last_house_no; }
    const QString& last_person_name() const { return m_last_person_name; }

    // Rows the document actions (smart import, template filling) add to the conversation;
    // they are not part of the stored history.
    void add_system_text(const QString& text);
    void add_assistant_text(const QString& text);
    // An assistant bubble with a button under it that opens `path`.
    void add_file_download(const QString& text, const QString& button_text, const QString& path);

public slots:
    // Sends the input's text (nothing for an empty or blank text).
    void send_message();
    // Puts `text` into the input and sends it (a candidate of a multiple-match answer).
    void ask(const QString& text);
    void clear_chat();
    void upload_file();

signals:
    void answer_ready(const assistant::QueryResult& result);
    void error_occurred(const QString& text);
    void jump_to_page(const QString& page_name, const QString& keyword);
    void open_resident_detail(const QVariant& resident_id);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* build_title_bar();
    QWidget* build_quick_bar();
    QWidget* build_input_bar();
    void add_row(QWidget* row);
    void scroll_to_bottom_later();
    // A file that is not a spreadsheet or Word file: read as text and offered to the knowledge
    // base.
    void offer_for_knowledge(const QString& path);
    void import_into_knowledge(const QString& path, const QString& name);
    void show_answer(const assistant::QueryResult& result, const QString& question,
                     ThinkingRow* thinking);
    void show_error(const QString& error, ThinkingRow* thinking);
    void render_result(const assistant::QueryResult& result);
    void remove_row(QWidget* row);
    void load_history_later();
    void show_loaded_history(const QList<ChatMessage>& messages);
    void add_loaded_history(const QList<ChatMessage>& messages);
    void show_welcome_if_empty();
    void save_history();
    // The result view's requests.
    void jump(const QString& page, const QString& keyword);
    void open_resident(const QVariant& resident_id);

    AskFunction m_ask;
    QVBoxLayout* m_rows = nullptr;  // the conversation, ending in a stretch
    QWidget* m_welcome = nullptr;
    QLabel* m_status_dot = nullptr;
    QTimer* m_dot_timer = nullptr;
    int m_dot_step = 0;
    QList<ChatMessage> m_history;
    QString m_last_question;
    QString m_last_house_no;
    QString m_last_person_name;
    int m_pending = 0;
    bool m_history_loaded = false;  // the stored history has been read
    bool m_save_waiting = false;    // a save waits for it
    bool m_drop_loaded = false;     // cleared before it arrived
    bool m_dragging = false;
    QPoint m_drag_offset;
};
