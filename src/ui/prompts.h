#pragma once
// Every modal interaction of the program goes through one Prompts service: messages,
// questions, text input and file dialogs. The program shows the styled dialogs; tests install
// a ScriptedPrompts that records what would have been shown and answers from a script.

#include <QList>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <optional>

class QWidget;
struct UiMessage;

class Prompts {
public:
    virtual ~Prompts() = default;

    // The three message kinds of show_message_dialog ("info", "warning", "error"). Asked-for
    // buttons do not exist here: a message has only "确定".
    virtual void message(QWidget* parent, const QString& kind, const QString& title,
                         const QString& text) = 0;
    // A standard question box with the given buttons; returns the button pressed.
    virtual QMessageBox::StandardButton ask(
        QWidget* parent, const QString& title, const QString& text,
        QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No,
        QMessageBox::StandardButton default_button = QMessageBox::No) = 0;
    // A line of text; nullopt when cancelled.
    virtual std::optional<QString> get_text(QWidget* parent, const QString& title,
                                            const QString& label, const QString& text = QString(),
                                            bool password = false) = 0;
    // One of several items; nullopt when cancelled.
    virtual std::optional<QString> get_item(QWidget* parent, const QString& title,
                                            const QString& label, const QStringList& items,
                                            int current = 0) = 0;
    // File dialogs: an empty result (or list) means cancelled.
    virtual QString open_file_name(QWidget* parent, const QString& caption,
                                   const QString& dir = QString(),
                                   const QString& filter = QString()) = 0;
    virtual QStringList open_file_names(QWidget* parent, const QString& caption,
                                        const QString& dir = QString(),
                                        const QString& filter = QString()) = 0;
    virtual QString save_file_name(QWidget* parent, const QString& caption,
                                   const QString& dir = QString(),
                                   const QString& filter = QString()) = 0;
    virtual QString existing_directory(QWidget* parent, const QString& caption,
                                       const QString& dir = QString()) = 0;

    // Shorthands.
    void information(QWidget* parent, const QString& title, const QString& text) {
        message(parent, QStringLiteral("info"), title, text);
    }
    void warning(QWidget* parent, const QString& title, const QString& text) {
        message(parent, QStringLiteral("warning"), title, text);
    }
    void critical(QWidget* parent, const QString& title, const QString& text) {
        message(parent, QStringLiteral("error"), title, text);
    }
    // Yes/No question; true for Yes.
    bool question(QWidget* parent, const QString& title, const QString& text) {
        return ask(parent, title, text) == QMessageBox::Yes;
    }
    void show(QWidget* parent, const UiMessage& message);
};

// The service in use (the styled dialogs unless a test installed another).
Prompts& prompts();
// Installs a service and returns the one it replaces; null restores the dialogs.
Prompts* set_prompts(Prompts* service);

// The real dialogs.
// Where a file dialog opens for the `dir` a caller passes: a path with a folder as it is; a
// bare file name (a proposed name to save under) or nothing in `last_folder`, else in the user's
// documents folder; never the program's working folder.
QString file_dialog_start(const QString& dir, const QString& last_folder);

// The styled dialogs. File dialogs start in the folder of the last file chosen.
class GuiPrompts : public Prompts {
public:
    void message(QWidget* parent, const QString& kind, const QString& title,
                 const QString& text) override;
    QMessageBox::StandardButton ask(QWidget* parent, const QString& title, const QString& text,
                                    QMessageBox::StandardButtons buttons,
                                    QMessageBox::StandardButton default_button) override;
    std::optional<QString> get_text(QWidget* parent, const QString& title, const QString& label,
                                    const QString& text, bool password) override;
    std::optional<QString> get_item(QWidget* parent, const QString& title, const QString& label,
                                    const QStringList& items, int current) override;
    QString open_file_name(QWidget* parent, const QString& caption, const QString& dir,
                           const QString& filter) override;
    QStringList open_file_names(QWidget* parent, const QString& caption, const QString& dir,
                                const QString& filter) override;
    QString save_file_name(QWidget* parent, const QString& caption, const QString& dir,
                           const QString& filter) override;
    QString existing_directory(QWidget* parent, const QString& caption,
                               const QString& dir) override;

private:
    // Keeps the folder of a chosen path for the next dialog; returns `path`.
    QString remember(const QString& path, bool is_folder = false);
    QString m_last_folder;
};

// A scripted service for tests: installs itself for its lifetime, records every prompt and
// answers from queues (a default once a queue is empty).
class ScriptedPrompts : public Prompts {
public:
    struct Shown {
        QString kind;  // "info", "warning", "error", "question", "text", "item", "file"
        QString title;
        QString text;
    };

    ScriptedPrompts();
    ~ScriptedPrompts() override;

    QList<Shown> shown;
    QList<QMessageBox::StandardButton> answers;  // for ask/question
    QMessageBox::StandardButton default_answer = QMessageBox::No;
    QList<std::optional<QString>> text_answers;  // for get_text and get_item
    QStringList file_answers;                    // for the file dialogs ("" = cancelled)

    // The messages (not questions or inputs) shown so far, as "kind|title|text".
    QStringList messages() const;
    // The last message, or an empty record.
    Shown last() const { return shown.isEmpty() ? Shown() : shown.last(); }
    void clear() { shown.clear(); }

    void message(QWidget* parent, const QString& kind, const QString& title,
                 const QString& text) override;
    QMessageBox::StandardButton ask(QWidget* parent, const QString& title, const QString& text,
                                    QMessageBox::StandardButtons buttons,
                                    QMessageBox::StandardButton default_button) override;
    std::optional<QString> get_text(QWidget* parent, const QString& title, const QString& label,
                                    const QString& text, bool password) override;
    std::optional<QString> get_item(QWidget* parent, const QString& title, const QString& label,
                                    const QStringList& items, int current) override;
    QString open_file_name(QWidget* parent, const QString& caption, const QString& dir,
                           const QString& filter) override;
    QStringList open_file_names(QWidget* parent, const QString& caption, const QString& dir,
                                const QString& filter) override;
    QString save_file_name(QWidget* parent, const QString& caption, const QString& dir,
                           const QString& filter) override;
    QString existing_directory(QWidget* parent, const QString& caption,
                               const QString& dir) override;

private:
    QString next_file(const QString& caption);
    Prompts* m_previous = nullptr;
};
