#pragma once
// The rows of the chat's conversation: the user's bubble, the assistant's bubble (rich text),
// a system pill, the assistant's column of widgets for a structured answer, a bubble with a
// button that opens a file, and the "thinking" row shown while a question runs.

#include <QString>
#include <QWidget>

class QLabel;
class QTimer;
class QVBoxLayout;

QWidget* make_user_row(const QString& text, QWidget* parent);
QWidget* make_assistant_row(const QString& text, QWidget* parent);
QWidget* make_system_row(const QString& text, QWidget* parent);
// The avatar and an empty column; the caller fills `column`.
QWidget* make_result_row(QWidget* parent, QVBoxLayout** column);
// A bubble with a button under it that opens `path` with the desktop's application ("文件不存在"
// with the path when the file is gone).
QWidget* make_file_row(const QString& text, const QString& button_text, const QString& path,
                       QWidget* parent);

// The avatar and three dots; every 400 ms the next dot is drawn large and dark blue.
class ThinkingRow : public QWidget {
    Q_OBJECT

public:
    explicit ThinkingRow(QWidget* parent);
    int current_dot() const { return m_current; }

private:
    void step();

    QLabel* m_dots[3] = {};
    QTimer* m_timer = nullptr;
    int m_current = -1;
};
