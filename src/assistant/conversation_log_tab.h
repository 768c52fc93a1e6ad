#pragma once
// The tab "💬 对话历史" of "知禾智库": the newest 50 logged conversations, and clearing them (the
// chat window's own history file is not touched).

#include <QWidget>

class QListWidget;
class QPushButton;

class ConversationLogTab : public QWidget {
    Q_OBJECT

public:
    explicit ConversationLogTab(QWidget* parent = nullptr);

    QPushButton* refresh_button = nullptr;
    QPushButton* clear_button = nullptr;
    QListWidget* history_list = nullptr;

public slots:
    void load_history();
    void clear_history();
};
