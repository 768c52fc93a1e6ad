/*
 * Routes every modal prompt through one global service: prompts() returns whatever set_prompts()
 * installed, or the built-in GuiPrompts otherwise. GuiPrompts forwards to show_message_dialog,
 * QMessageBox, QInputDialog and QFileDialog, opening file dialogs at file_dialog_start() and
 * remembering the folder of each choice. ScriptedPrompts installs itself for its lifetime and
 * restores the service it replaced when destroyed, so nested instances unwind correctly when
 * destroyed in reverse order of creation. It records each prompt in `shown` and answers from its
 * queues.
 */
#include "ui/prompts.h"

#include "core/ui_message.h"
#include "ui/message_dialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QStandardPaths>

namespace {
// The default service is a namespace-scope object, so its remembered folder lasts for the whole
// run; g_current, when set, takes precedence over it.
GuiPrompts g_gui;
Prompts* g_current = nullptr;
}  // namespace

void Prompts::show(QWidget* parent, const UiMessage& m) {
    // A UiMessage that reports itself empty shows nothing.
    if (!m.empty()) message(parent, m.kind, m.title, m.text);
}

Prompts& prompts() {
    return g_current ? *g_current : g_gui;
}

Prompts* set_prompts(Prompts* service) {
    Prompts* previous = g_current;
    g_current = service;
    return previous;
}

void GuiPrompts::message(QWidget* parent, const QString& kind, const QString& title,
                         const QString& text) {
    // show_message_dialog takes the kind as its last argument.
    show_message_dialog(parent, title, text, kind);
}

QMessageBox::StandardButton GuiPrompts::ask(QWidget* parent, const QString& title,
                                            const QString& text,
                                            QMessageBox::StandardButtons buttons,
                                            QMessageBox::StandardButton default_button) {
    return QMessageBox::question(parent, title, text, buttons, default_button);
}

std::optional<QString> GuiPrompts::get_text(QWidget* parent, const QString& title,
                                            const QString& label, const QString& text,
                                            bool password) {
    bool ok = false;
    // `ok` is false only on cancel, so an accepted empty string still comes back as a value rather
    // than nullopt.
    const QString value = QInputDialog::getText(
        parent, title, label, password ? QLineEdit::Password : QLineEdit::Normal, text, &ok);
    if (!ok) return std::nullopt;
    return value;
}

std::optional<QString> GuiPrompts::get_item(QWidget* parent, const QString& title,
                                            const QString& label, const QStringList& items,
                                            int current) {
    bool ok = false;
    // The list is not editable, so only one of `items` can be chosen.
    const QString value = QInputDialog::getItem(parent, title, label, items, current, false, &ok);
    if (!ok) return std::nullopt;
    return value;
}

QString file_dialog_start(const QString& dir, const QString& last_folder) {
    // An absolute `dir` is used as it is. Otherwise the base folder is the last folder if it still
    // exists, then Documents, then home, and a relative `dir` is joined onto it. For example, dir
    // "report.xlsx" with last folder "/data/out" gives "/data/out/report.xlsx", and an empty dir
    // gives the folder alone.
    if (QFileInfo(dir).isAbsolute()) return dir;
    QString folder = last_folder;
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) folder = QDir::homePath();
    return dir.isEmpty() ? folder : QDir(folder).filePath(dir);
}

QString GuiPrompts::remember(const QString& path, bool is_folder) {
    // A cancelled dialog returns an empty path, which leaves the previous folder in place.
    if (!path.isEmpty()) m_last_folder = is_folder ? path : QFileInfo(path).absolutePath();
    return path;
}

QString GuiPrompts::open_file_name(QWidget* parent, const QString& caption, const QString& dir,
                                   const QString& filter) {
    return remember(QFileDialog::getOpenFileName(parent, caption,
                                                 file_dialog_start(dir, m_last_folder), filter));
}

QStringList GuiPrompts::open_file_names(QWidget* parent, const QString& caption, const QString& dir,
                                        const QString& filter) {
    const QStringList paths = QFileDialog::getOpenFileNames(
        parent, caption, file_dialog_start(dir, m_last_folder), filter);
    // Only the first chosen file's folder is kept.
    if (!paths.isEmpty()) remember(paths.first());
    return paths;
}

QString GuiPrompts::save_file_name(QWidget* parent, const QString& caption, const QString& dir,
                                   const QString& filter) {
    return remember(QFileDialog::getSaveFileName(parent, caption,
                                                 file_dialog_start(dir, m_last_folder), filter));
}

QString GuiPrompts::existing_directory(QWidget* parent, const QString& caption,
                                       const QString& dir) {
    // With is_folder true, the chosen directory itself is kept rather than its parent.
    return remember(QFileDialog::getExistingDirectory(parent, caption,
                                                      file_dialog_start(dir, m_last_folder)),
                    true);
}

ScriptedPrompts::ScriptedPrompts() {
    m_previous = set_prompts(this);
}

ScriptedPrompts::~ScriptedPrompts() {
    set_prompts(m_previous);
}

QStringList ScriptedPrompts::messages() const {
    QStringList out;
    // message() records whatever kind it is passed, so this filter also drops the question, input
    // and file records and any other kind.
    for (const Shown& s : shown)
        if (s.kind == QStringLiteral("info") || s.kind == QStringLiteral("warning") ||
            s.kind == QStringLiteral("error"))
            out << s.kind + QLatin1Char('|') + s.title + QLatin1Char('|') + s.text;
    return out;
}

void ScriptedPrompts::message(QWidget*, const QString& kind, const QString& title,
                              const QString& text) {
    shown.append({kind, title, text});
}

QMessageBox::StandardButton ScriptedPrompts::ask(QWidget*, const QString& title,
                                                 const QString& text, QMessageBox::StandardButtons,
                                                 QMessageBox::StandardButton) {
    shown.append({QStringLiteral("question"), title, text});
    // Answers are consumed in order; once the queue is empty, every question gets default_answer,
    // which is No unless a test changes it.
    return answers.isEmpty() ? default_answer : answers.takeFirst();
}

std::optional<QString> ScriptedPrompts::get_text(QWidget*, const QString& title,
                                                 const QString& label, const QString&, bool) {
    // The label is recorded as the text. A queued nullopt acts as a cancelled input, and so does
    // an empty queue.
    shown.append({QStringLiteral("text"), title, label});
    if (text_answers.isEmpty()) return std::nullopt;
    return text_answers.takeFirst();
}

std::optional<QString> ScriptedPrompts::get_item(QWidget*, const QString& title,
                                                 const QString& label, const QStringList&, int) {
    // This shares text_answers with get_text, so a test queues answers for both in the order the
    // prompts come; the item list is not checked.
    shown.append({QStringLiteral("item"), title, label});
    if (text_answers.isEmpty()) return std::nullopt;
    return text_answers.takeFirst();
}

QString ScriptedPrompts::next_file(const QString& caption) {
    shown.append({QStringLiteral("file"), caption, QString()});
    // An empty queue answers "", which callers read as cancelled.
    return file_answers.isEmpty() ? QString() : file_answers.takeFirst();
}

QString ScriptedPrompts::open_file_name(QWidget*, const QString& caption, const QString&,
                                        const QString&) {
    return next_file(caption);
}

QStringList ScriptedPrompts::open_file_names(QWidget*, const QString& caption, const QString&,
                                             const QString&) {
    // `dir` and `filter` are ignored, and an empty answer becomes an empty list, which means
    // cancelled.
    const QString answer = next_file(caption);
    // Several files in one answer are separated by '\n'.
    return answer.isEmpty() ? QStringList() : answer.split(QLatin1Char('\n'));
}

QString ScriptedPrompts::save_file_name(QWidget*, const QString& caption, const QString&,
                                        const QString&) {
    return next_file(caption);
}

QString ScriptedPrompts::existing_directory(QWidget*, const QString& caption, const QString&) {
    return next_file(caption);
}
