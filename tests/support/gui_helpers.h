#pragma once
// Finding and answering widgets in tests that drive the real pages and dialogs offscreen.

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QStringList>
#include <QTableWidget>
#include <QTimer>
#include <functional>
#include <memory>

// The first push button under parent with exactly this text, or null.
inline QPushButton* button(QWidget* parent, const QString& text) {
    for (QPushButton* candidate : parent->findChildren<QPushButton*>())
        if (candidate->text() == text) return candidate;
    return nullptr;
}

// The texts of one column of a table, top to bottom.
inline QStringList column_texts(QTableWidget* table, int column) {
    QStringList texts;
    for (int r = 0; r < table->rowCount(); ++r) texts << table->item(r, column)->text();
    return texts;
}

// Runs `step` on the next modal dialog of type T once it is shown (the caller then starts the
// operation that opens it) and closes the dialog if the step left it open. `ran` stays false
// when no such dialog appears within twenty seconds (room for a busy machine).
template <class T>
void on_dialog(std::function<void(T*)> step, bool* ran) {
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [step, ran, timer, poll] {
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
            *ran = true;
            step(dialog);
            if (dialog->isVisible()) dialog->reject();
            return;
        }
        if (timer->elapsed() < 20000) QTimer::singleShot(10, *poll);
    };
    QTimer::singleShot(0, *poll);
}
