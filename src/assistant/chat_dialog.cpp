/*
 * Runs a frameless chat window. Typed text goes through send_message to the ask function on a
 * worker thread, and the answer is posted back to show_answer, which replaces the thinking row
 * with the rendered result and appends it to m_history. The stored history loads off the window
 * thread shortly after opening and is inserted above any rows already shown. Until it arrives,
 * saves are deferred through m_save_waiting, so the file never loses the earlier conversation.
 * Uploads go either to the office-file handlers or, once read off-thread, optionally into the
 * knowledge base.
 */
#include "assistant/chat_dialog.h"

#include "assistant/avatar_image.h"
#include "assistant/chat_document_actions.h"
#include "assistant/chat_result_view.h"
#include "assistant/chat_rows.h"
#include "assistant/chat_texts.h"
#include "assistant/knowledge_base.h"
#include "assistant/local_query_engine.h"
#include "documents/file_uploader.h"
#include "core/console.h"
#include "core/off_thread.h"
#include "core/paths.h"
#include "ui/prompts.h"

#include <QDir>
#include <QFileInfo>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

using assistant::QueryResult;

namespace {
// The rules are keyed on object names and the sheet applies to the whole dialog. Widgets built in
// other files are styled here only if they carry a matching name, such as resultColumn or
// certOkCard.
const char* const STYLE = R"(
QFrame#chatPanel { background: #f8fafc; border: 1px solid #cbd5e1; border-radius: 14px; }
QFrame#chatTitleBar { background: #1E5AA8; border-top-left-radius: 14px; border-top-right-radius: 14px; }
QFrame#chatTitleBar QLabel { color: white; background: transparent; }
QFrame#chatTitleBar QLabel#chatStatusText { font-size: 12px; color: #dbeafe; }
QFrame#chatTitleBar QLabel#chatStatusDot { color: #4ade80; font-size: 12px; }
QLabel#chatName { font-size: 16px; font-weight: 700; }
QPushButton#chatTitleButton { background: transparent; color: white; border: 1px solid rgba(255,255,255,0.5);
    border-radius: 6px; padding: 3px 10px; }
QPushButton#chatTitleButton:hover { background: rgba(255,255,255,0.15); }
QPushButton#chatCloseButton { background: transparent; color: white; border: none; font-size: 20px;
    padding: 0 6px; }
QPushButton#chatCloseButton:hover { color: #fecaca; }
QScrollArea#chatScroll, QWidget#chatRows { background: #f8fafc; border: none; }
QLabel#userBubble { background: #1E5AA8; color: white; border-radius: 10px; padding: 8px 12px; }
QLabel#assistantBubble { background: white; color: #1e293b; border: 1px solid #e2e8f0;
    border-radius: 10px; padding: 8px 12px; }
QLabel#userBadge { background: #94a3b8; color: white; border-radius: 18px; font-weight: 700; }
QLabel#systemPill { background: #e2e8f0; color: #64748b; border-radius: 10px; padding: 3px 12px;
    font-size: 12px; }
QWidget#resultColumn QFrame { background: white; border: 1px solid #e2e8f0; border-radius: 10px; }
QWidget#resultColumn QLabel { border: none; background: transparent; }
QWidget#resultColumn QFrame#statCardChat { min-width: 90px; }
QWidget#resultColumn QFrame#certOkCard, QWidget#resultColumn QFrame#householdCard {
    background: #f0fdf4; border: 1px solid #86efac; }
QWidget#resultColumn QFrame#certFailCard { background: #fef2f2; border: 1px solid #fca5a5; }
QWidget#resultColumn QFrame#crossQueryBar { background: #fefce8; border: 1px solid #fde047; }
QPushButton#chatActionButton, QPushButton#candidateButton { background: white; color: #1E5AA8;
    border: 1px solid #93c5fd; border-radius: 6px; padding: 4px 10px; }
QPushButton#chatActionButton:hover, QPushButton#candidateButton:hover { background: #eff6ff; }
QFrame#chatQuickBar QPushButton { background: #eff6ff; color: #1E5AA8; border: 1px solid #bfdbfe;
    border-radius: 12px; padding: 4px 12px; }
QFrame#chatQuickBar QPushButton:hover { background: #dbeafe; }
QFrame#chatInputBar { background: white; border-top: 1px solid #e2e8f0;
    border-bottom-left-radius: 14px; border-bottom-right-radius: 14px; }
QPlainTextEdit#chatInput { border: 1px solid #cbd5e1; border-radius: 8px; padding: 4px; background: white; }
QPushButton#chatSendButton { background: #1E5AA8; color: white; border: none; border-radius: 8px;
    padding: 8px 18px; font-weight: 700; }
QPushButton#chatSendButton:hover { background: #17498a; }
QPushButton#chatUploadButton { background: transparent; border: none; font-size: 20px; }
)";

// The outer layout leaves this margin on every side and paintEvent fills it with the shadow, so
// both places must use the same value.
constexpr int SHADOW = 8;  // transparent margin around the panel for its shadow

// The first filter entry is the one the file dialog selects initially.
const QString UPLOAD_FILTERS = QStringLiteral(
    "所有支持的文件 (*.txt *.md *.csv *.pdf *.doc *.docx *.xls *.xlsx);;"
    "文本文件 (*.txt *.md *.csv);;Word文档 (*.doc *.docx);;PDF文档 (*.pdf);;"
    "Excel表格 (*.xls *.xlsx);;所有文件 (*.*)");

// The process's engine, made here on the window thread the first time a chat opens.
ChatDialog::AskFunction engine_ask() {
    // The lambda captures only the pointer, so every copy handed to a worker thread calls the same
    // engine.
    const assistant::LocalQueryEngine* engine = &assistant::LocalQueryEngine::shared();
    return [engine](const QString& question) { return engine->query(question); };
}
}  // namespace

ChatDialog::ChatDialog(QWidget* parent, AskFunction ask)
    : QDialog(parent), m_ask(ask ? std::move(ask) : engine_ask()) {
    setObjectName(QStringLiteral("chatDialog"));
    setWindowTitle(QStringLiteral("知禾智库"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    // With the frameless flag, a translucent background leaves the SHADOW margin unpainted except
    // for what paintEvent draws.
    setAttribute(Qt::WA_TranslucentBackground);
    setMinimumSize(540, 660);
    resize(580, 720);
    setStyleSheet(QString::fromUtf8(STYLE));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(SHADOW, SHADOW, SHADOW, SHADOW);
    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("chatPanel"));
    outer->addWidget(panel);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(build_title_bar());

    scroll = new QScrollArea(panel);
    scroll->setObjectName(QStringLiteral("chatScroll"));
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* rows = new QWidget(scroll);
    rows->setObjectName(QStringLiteral("chatRows"));
    m_rows = new QVBoxLayout(rows);
    m_rows->setContentsMargins(12, 12, 12, 12);
    m_rows->setSpacing(10);
    // The stretch stays last and keeps the rows packed at the top. add_row always inserts before
    // it, and message_rows skips it because it holds no widget.
    m_rows->addStretch(1);
    scroll->setWidget(rows);
    layout->addWidget(scroll, 1);
    layout->addWidget(build_quick_bar());
    layout->addWidget(build_input_bar());

    // The window opens at once; the history and the welcome follow.
    QTimer::singleShot(50, this, &ChatDialog::load_history_later);
    // The welcome is checked after the history request, but the history may arrive later still. In
    // that case add_loaded_history removes the welcome.
    QTimer::singleShot(100, this, &ChatDialog::show_welcome_if_empty);
}

ChatDialog::~ChatDialog() {
    // Closed before the stored history arrived: what was said here goes after it.
    if (m_save_waiting) store_chat_history(load_chat_history(chat_history_path()) + m_history);
}

QWidget* ChatDialog::build_title_bar() {
    auto* bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("chatTitleBar"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(14, 10, 10, 10);
    row->setSpacing(10);
    auto* avatar = new QLabel(bar);
    avatar->setFixedSize(40, 40);
    // The same 40 as the label's fixed size, so the cached pixmap fills the label exactly.
    avatar->setPixmap(circular_avatar(40));
    row->addWidget(avatar);

    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    auto* name = new QLabel(PERSONA_NAME, bar);
    name->setObjectName(QStringLiteral("chatName"));
    names->addWidget(name);
    auto* status = new QHBoxLayout;
    status->setSpacing(4);
    m_status_dot = new QLabel(QStringLiteral("●"), bar);
    m_status_dot->setObjectName(QStringLiteral("chatStatusDot"));
    m_status_dot->setToolTip(QStringLiteral("在线 · 本地AI智能体正在服务"));
    auto* effect = new QGraphicsOpacityEffect(m_status_dot);
    m_status_dot->setGraphicsEffect(effect);
    status->addWidget(m_status_dot);
    auto* status_text = new QLabel(QStringLiteral("本地AI智能体正在服务"), bar);
    status_text->setObjectName(QStringLiteral("chatStatusText"));
    status->addWidget(status_text);
    status->addStretch(1);
    names->addLayout(status);
    row->addLayout(names, 1);

    m_dot_timer = new QTimer(this);
    m_dot_timer->setInterval(800);
    connect(m_dot_timer, &QTimer::timeout, this, [this, effect] {
        // With an 800 ms interval the dot cycles 1.0 → 0.7 → 0.4 → 0.7, one full pulse every 3.2
        // s. m_dot_step wraps with % 4 to index the four steps.
        static const qreal steps[] = {1.0, 0.7, 0.4, 0.7};
        m_dot_step = (m_dot_step + 1) % 4;
        effect->setOpacity(steps[m_dot_step]);
    });
    m_dot_timer->start();

    clear_button = new QPushButton(QStringLiteral("清空"), bar);
    clear_button->setObjectName(QStringLiteral("chatTitleButton"));
    clear_button->setCursor(Qt::PointingHandCursor);
    connect(clear_button, &QPushButton::clicked, this, &ChatDialog::clear_chat);
    row->addWidget(clear_button);
    close_button = new QPushButton(QStringLiteral("×"), bar);
    close_button->setObjectName(QStringLiteral("chatCloseButton"));
    close_button->setToolTip(QStringLiteral("关闭"));
    close_button->setCursor(Qt::PointingHandCursor);
    // Closing only rejects the dialog. History is already saved after each answer, and if the
    // stored history never arrived, the destructor writes it instead.
    connect(close_button, &QPushButton::clicked, this, &QDialog::reject);
    row->addWidget(close_button);
    return bar;
}

QWidget* ChatDialog::build_quick_bar() {
    auto* bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("chatQuickBar"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(8);
    const QList<QPair<QString, QString>> quick = {
        {QStringLiteral("查询村民"), QStringLiteral("请输入村民姓名查询信息")},
        {QStringLiteral("交叉查询"), QStringLiteral("低保户中的高龄老人")},
        {QStringLiteral("数据统计"), QStringLiteral("有多少低保户")},
        {QStringLiteral("开具证明"), QStringLiteral("给某某开一个居住证明")},
    };
    for (const auto& [caption, prepared] : quick) {
        auto* button = new QPushButton(caption, bar);
        button->setCursor(Qt::PointingHandCursor);
        // Each button captures its own prepared text. A click only fills the input for editing and
        // never sends.
        connect(button, &QPushButton::clicked, this, [this, prepared = prepared] {
            input->setPlainText(prepared);
            input->moveCursor(QTextCursor::End);
            input->setFocus();
        });
        row->addWidget(button);
    }
    row->addStretch(1);
    return bar;
}

QWidget* ChatDialog::build_input_bar() {
    auto* bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("chatInputBar"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 10, 12, 12);
    row->setSpacing(8);
    upload_button = new QPushButton(bar);
    upload_button->setObjectName(QStringLiteral("chatUploadButton"));
    upload_button->setCursor(Qt::PointingHandCursor);
    const QString icon = QDir(get_resource_dir()).filePath(QStringLiteral("attach_icon.png"));
    // Uses the attach icon from the resource folder when the file exists, otherwise an emoji
    // caption.
    if (QFileInfo::exists(icon))
        upload_button->setIcon(QIcon(icon));
    else
        upload_button->setText(QStringLiteral("📎"));
    upload_button->setToolTip(QStringLiteral("上传文件（支持Word/PDF/Excel/txt/md/csv）"));
    connect(upload_button, &QPushButton::clicked, this, &ChatDialog::upload_file);
    row->addWidget(upload_button, 0, Qt::AlignBottom);

    input = new QPlainTextEdit(bar);
    input->setObjectName(QStringLiteral("chatInput"));
    input->setPlaceholderText(QStringLiteral("输入问题，按Enter发送，Shift+Enter换行..."));
    const int line = input->fontMetrics().lineSpacing();
    // Room for two text lines plus the padding and border from the style sheet.
    input->setFixedHeight(line * 2 + 18);
    // Lets eventFilter see key presses before the edit handles them.
    input->installEventFilter(this);
    row->addWidget(input, 1);

    send_button = new QPushButton(QStringLiteral("发送"), bar);
    send_button->setObjectName(QStringLiteral("chatSendButton"));
    send_button->setCursor(Qt::PointingHandCursor);
    connect(send_button, &QPushButton::clicked, this, &ChatDialog::send_message);
    row->addWidget(send_button, 0, Qt::AlignBottom);
    return bar;
}

bool ChatDialog::eventFilter(QObject* watched, QEvent* event) {
    // Only key presses in the input are intercepted; every other event goes to the base class.
    if (watched == input && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (key->modifiers() & Qt::ShiftModifier)
                input->insertPlainText(QStringLiteral("\n"));
            else
                send_message();
            // Returning true consumes the key, so the edit never inserts its own newline on Enter.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

QList<QWidget*> ChatDialog::message_rows() const {
    QList<QWidget*> rows;
    for (int i = 0; i < m_rows->count(); ++i)
        if (QWidget* row = m_rows->itemAt(i)->widget()) rows << row;
    return rows;
}

void ChatDialog::add_row(QWidget* row) {
    // count() - 1 is the stretch's index, so the new row lands just above it.
    m_rows->insertWidget(m_rows->count() - 1, row);  // before the stretch
    scroll_to_bottom_later();
}

void ChatDialog::add_system_text(const QString& text) {
    add_row(make_system_row(text, m_rows->parentWidget()));
}

void ChatDialog::add_assistant_text(const QString& text) {
    add_row(make_assistant_row(text, m_rows->parentWidget()));
}

void ChatDialog::add_file_download(const QString& text, const QString& button_text,
                                   const QString& path) {
    add_row(make_file_row(text, button_text, path, m_rows->parentWidget()));
}

void ChatDialog::scroll_to_bottom_later() {
    // The 50 ms delay lets the layout grow the scroll range before jumping to its maximum. The
    // QPointer makes the callback do nothing if the scroll area is gone by then.
    QPointer<QScrollArea> area(scroll);
    QTimer::singleShot(50, this, [area] {
        if (area) area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    });
}

void ChatDialog::remove_row(QWidget* row) {
    if (!row) return;
    // The row is taken out of the layout first so it stops being placed. deleteLater defers
    // destruction to the event loop, so a row whose own button led here is not destroyed
    // mid-signal.
    m_rows->removeWidget(row);
    row->deleteLater();
}

void ChatDialog::ask(const QString& text) {
    // Goes through the input, so a text sent from a result widget gets the same trimming, history
    // entry and thinking row as typed text.
    input->setPlainText(text);
    send_message();
}

void ChatDialog::send_message() {
    const QString text = input->toPlainText().trimmed();
    // Whitespace-only input is ignored and left in the input.
    if (text.isEmpty()) return;
    input->clear();
    QWidget* rows = m_rows->parentWidget();
    add_row(make_user_row(text, rows));
    // User entries carry no question; answer entries store the question they reply to.
    m_history << ChatMessage{QStringLiteral("user"), text, std::nullopt};
    m_last_question = text;
    auto* thinking = new ThinkingRow(rows);
    add_row(thinking);
    // Counts requests in flight; show_answer and show_error each decrement it once.
    ++m_pending;

    // Only the worker's copy of the question and the function reach the other thread; the
    // window is looked at again on its own thread, when the answer is delivered.
    QPointer<ChatDialog> self(this);
    QPointer<ThinkingRow> row(thinking);
    // A copy of the function is captured, so the worker never reads the dialog's members.
    const AskFunction ask = m_ask;
    run_off_window_thread([self, row, ask, text](const Post& post) {
        try {
            const QueryResult result = ask(text);
            // post runs the lambda on the window thread. self is checked there because the dialog
            // may close while the question is running.
            post([self, row, result, text] {
                if (!self) return;
                emit self->answer_ready(result);
                self->show_answer(result, text, row);
            });
        } catch (const std::exception& e) {
            const QString error = QString::fromUtf8(e.what());
            post([self, row, error] {
                if (!self) return;
                emit self->error_occurred(error);
                self->show_error(error, row);
            });
        }
    });
}

void ChatDialog::show_answer(const QueryResult& result, const QString& question,
                             ThinkingRow* thinking) {
    --m_pending;
    remove_row(thinking);
    // Both values are reset when this answer carries no household or person, so they always
    // describe the latest answer.
    m_last_house_no = result.household ? result.household->house_no : QString();
    m_last_person_name = result.person ? result.person->name : QString();
    QString content;
    // "chat" answers are plain text: the chat reply when it is non-empty, else the message. Other
    // intents are rendered as widgets, and only their title, or the message when the title is
    // empty, goes into the history.
    if (result.intent == QLatin1String("chat")) {
        content = result.chat_reply && !result.chat_reply->isEmpty() ? *result.chat_reply
                                                                     : result.message;
        add_row(make_assistant_row(content, m_rows->parentWidget()));
    } else {
        render_result(result);
        content = result.title.isEmpty() ? result.message : result.title;
    }
    m_history << ChatMessage{QStringLiteral("ai"), content, question};
    // Saved after every answer; before the stored history arrives, this only sets m_save_waiting.
    save_history();
}

void ChatDialog::show_error(const QString& error, ThinkingRow* thinking) {
    --m_pending;
    remove_row(thinking);
    const QString text = chat_error_text(error);
    add_row(make_assistant_row(text, m_rows->parentWidget()));
    m_history << ChatMessage{QStringLiteral("ai"), text, std::nullopt};
    save_history();
}

void ChatDialog::render_result(const QueryResult& result) {
    QVBoxLayout* column = nullptr;
    // make_result_row returns the row together with the column layout the renderer fills.
    QWidget* row = make_result_row(m_rows->parentWidget(), &column);
    ResultActions actions;
    QPointer<ChatDialog> self(this);
    // Each action holds a QPointer, so a click on a result widget after the dialog is destroyed
    // does nothing.
    actions.ask = [self](const QString& text) {
        if (self) self->ask(text);
    };
    actions.open_resident = [self](const QVariant& id) {
        if (self) self->open_resident(id);
    };
    actions.jump = [self](const QString& page, const QString& keyword) {
        if (self) self->jump(page, keyword);
    };
    try {
        render_query_result(result, column, row, actions);
    } catch (const std::exception& e) {
        const QString error = QString::fromUtf8(e.what());
        console_print(QStringLiteral("[知禾] 查询结果展示出错: ") + error);
        // The row was never added to the layout, so deleting it at once also frees its half-built
        // contents.
        delete row;
        add_row(make_assistant_row(QStringLiteral("查询结果展示出错：") + error,
                                   m_rows->parentWidget()));
        return;
    }
    add_row(row);
}

void ChatDialog::jump(const QString& page, const QString& keyword) {
    emit jump_to_page(page, keyword);
    // Emits before closing, so receivers get the page and keyword while the dialog still exists.
    accept();
}

void ChatDialog::open_resident(const QVariant& resident_id) {
    emit open_resident_detail(resident_id);
    QTimer::singleShot(100, this, &QDialog::accept);
}

void ChatDialog::load_history_later() {
    QPointer<ChatDialog> self(this);
    // The path is worked out on the window thread; only the string crosses to the worker.
    const QString path = chat_history_path();
    run_off_window_thread([self, path](const Post& post) {
        const QList<ChatMessage> messages = load_chat_history(path);
        post([self, messages] {
            if (self) self->show_loaded_history(messages);
        });
    });
}

void ChatDialog::show_loaded_history(const QList<ChatMessage>& messages) {
    // Set before the save below, so save_history writes instead of deferring again.
    m_history_loaded = true;
    add_loaded_history(messages);
    // The deferred save now writes the loaded messages followed by this window's messages.
    if (m_save_waiting) {
        m_save_waiting = false;
        save_history();
    }
}

void ChatDialog::add_loaded_history(const QList<ChatMessage>& messages) {
    // m_drop_loaded is set by clear_chat, so a history that arrives after a clear is discarded
    // rather than reappearing.
    if (messages.isEmpty() || m_drop_loaded) return;
    // The history goes first, above whatever was said since the window opened; the welcome
    // gives way to it.
    if (m_welcome) {
        remove_row(m_welcome);
        m_welcome = nullptr;
    }
    QWidget* rows = m_rows->parentWidget();
    // Inserting at 0, 1, 2 and so on keeps the loaded order above existing rows. For example,
    // loaded A and B with C already shown give A at 0, B at 1 and C at 2.
    int at = 0;
    for (const ChatMessage& message : messages) {
        QWidget* row = message.role == QLatin1String("user") ? make_user_row(message.content, rows)
                                                             : make_assistant_row(message.content, rows);
        m_rows->insertWidget(at++, row);
    }
    // m_history gets the same order as the rows: loaded messages first, then those said since
    // opening.
    m_history = messages + m_history;
    scroll_to_bottom_later();
}

void ChatDialog::show_welcome_if_empty() {
    // Any row, history or message, suppresses the welcome.
    if (!message_rows().isEmpty()) return;
    m_welcome = make_assistant_row(chat_welcome_text(), m_rows->parentWidget());
    add_row(m_welcome);
}

void ChatDialog::clear_chat() {
    // A history still on its way is cleared as well.
    m_drop_loaded = true;
    // Marking the history as loaded makes the save below write at once, so the stored file is
    // replaced by an empty history.
    m_history_loaded = true;
    m_save_waiting = false;
    for (QWidget* row : message_rows()) remove_row(row);
    // The welcome row, if any, was removed with the other rows above.
    m_welcome = nullptr;
    m_history.clear();
    save_history();
}

void ChatDialog::save_history() {
    // Until the stored history is in, saving would write a file without it (and the reading
    // could then find this window's own messages).
    if (!m_history_loaded) {
        // This flag is picked up by show_loaded_history, or by the destructor if the dialog closes
        // first.
        m_save_waiting = true;
        return;
    }
    store_chat_history(m_history);
}

void ChatDialog::upload_file() {
    try {
        const QString path =
            prompts().open_file_name(this, QStringLiteral("选择文件"), QString(), UPLOAD_FILTERS);
        if (path.isEmpty()) return;
        const QString name = QFileInfo(path).fileName();
        const QString suffix = QFileInfo(path).suffix().toLower();
        // Only these suffixes get the three-way choice. Every other file, .doc and .pdf included,
        // goes to offer_for_knowledge.
        static const QStringList office = {QStringLiteral("xls"), QStringLiteral("xlsx"),
                                           QStringLiteral("csv"), QStringLiteral("docx")};
        if (office.contains(suffix)) {
            const QStringList choices = {QStringLiteral("📥 智能导入到系统"),
                                         QStringLiteral("📄 模板填充并下载"),
                                         QStringLiteral("🧠 智能分析填充")};
            const std::optional<QString> choice = prompts().get_item(
                this, QStringLiteral("文件处理方式"),
                QStringLiteral("已上传文件：%1\n\n请选择处理方式：").arg(name), choices);
            // A cancelled choice does nothing.
            if (!choice) return;
            // The returned text is compared with each caption, so at most one handler runs.
            if (*choice == choices.at(0)) smart_import_from_chat(this, path);
            if (*choice == choices.at(1)) fill_template_from_chat(this, path);
            if (*choice == choices.at(2)) smart_fill_from_chat(this, path);
            return;
        }
        offer_for_knowledge(path);
    } catch (const std::exception& e) {
        prompts().critical(this, QStringLiteral("错误"),
                           QStringLiteral("上传文件时出错：") + QString::fromUtf8(e.what()));
    }
}

void ChatDialog::offer_for_knowledge(const QString& path) {
    // Reading and importing run off the window thread: a long PDF must not freeze the window.
    QPointer<ChatDialog> self(this);
    const QString name = QFileInfo(path).fileName();
    run_off_window_thread([self, path, name](const Post& post) {
        const UploadedText uploaded = FileUploader::read_file(path);
        post([self, path, name, uploaded] {
            if (!self) return;
            if (!uploaded.ok()) {
                prompts().warning(self, QStringLiteral("上传失败"), uploaded.error);
                return;
            }
            // toUcs4 counts code points, so a character stored as a surrogate pair counts once,
            // unlike QString::size.
            const int characters = int(uploaded.text.toUcs4().size());
            self->add_row(make_system_row(
                QStringLiteral("📎 已上传文件：%1（%2字）").arg(name).arg(characters),
                self->m_rows->parentWidget()));
            // Declining still leaves the upload notice in the chat.
            if (!prompts().question(self, QStringLiteral("加入知识库"),
                                    QStringLiteral("是否将「%1」加入知识库？\n加入后可在后续对话中"
                                                   "持续引用。")
                                        .arg(name)))
                return;
            self->import_into_knowledge(path, name);
        });
    });
}

void ChatDialog::import_into_knowledge(const QString& path, const QString& name) {
    QPointer<ChatDialog> self(this);
    // An import counts as pending like a question until its result is posted back.
    ++m_pending;
    run_off_window_thread([self, path, name](const Post& post) {
        // A KnowledgeBase is made on the worker thread for this one import.
        const OpResult result = KnowledgeBase().import_document(path, name);
        post([self, name, result] {
            if (!self) return;
            --self->m_pending;
            if (result.ok)
                self->add_row(make_system_row(QStringLiteral("✅ 已将「%1」加入知识库").arg(name),
                                              self->m_rows->parentWidget()));
            else
                prompts().warning(self, QStringLiteral("加入失败"),
                                  QStringLiteral("加入知识库失败：") + result.message);
        });
    });
}

void ChatDialog::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        m_dragging = true;
        // Keeps the offset from the window's top-left to the press point, so the window follows
        // the cursor without jumping.
        m_drag_offset = event->globalPosition().toPoint() - frameGeometry().topLeft();
        event->accept();
        return;
    }
    QDialog::mousePressEvent(event);
}

void ChatDialog::mouseMoveEvent(QMouseEvent* event) {
    // Moves only while a drag started by a left press is in progress and the button is still held.
    if (m_dragging && (event->buttons() & Qt::LeftButton)) {
        move(event->globalPosition().toPoint() - m_drag_offset);
        event->accept();
        return;
    }
    QDialog::mouseMoveEvent(event);
}

void ChatDialog::mouseReleaseEvent(QMouseEvent* event) {
    m_dragging = false;
    QDialog::mouseReleaseEvent(event);
}

void ChatDialog::paintEvent(QPaintEvent*) {
    // A soft shadow in the transparent margin around the panel.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Nested rounded rectangles from the outer edge inward, each overlapping the ones before, so
    // the alpha builds up toward the panel. For example, k = 0 has radius 22 and alpha 4, and k =
    // 7 has radius 15 and alpha 11, one step outside the panel's 14-pixel corner.
    for (int k = 0; k < SHADOW; ++k) {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(k, k, -k, -k), 14 + SHADOW - k,
                            14 + SHADOW - k);
        painter.fillPath(path, QColor(15, 23, 42, 4 + k));
    }
}
