#pragma once
// The administrator's pages "平台设置" (system name and logo) and "logo设置" (the logo card
// alone).

#include <QFrame>
#include <QWidget>

class AppContext;
class QLabel;
class QLineEdit;

// The card "Logo图标": the current logo and the buttons that choose or forget one.
class LogoCard : public QFrame {
    Q_OBJECT

public:
    explicit LogoCard(QWidget* parent = nullptr, AppContext* context = nullptr);
    QLabel* preview = nullptr;

public slots:
    void choose_logo();
    void restore_default_logo();

private:
    // The configured or default logo, or the text "默认" when there is none.
    void show_current_logo();

    AppContext* m_context = nullptr;
};

class PlatformSettingsPage : public QWidget {
    Q_OBJECT

public:
    explicit PlatformSettingsPage(QWidget* parent = nullptr, AppContext* context = nullptr);
    QLineEdit* name_edit = nullptr;
    LogoCard* logo_card = nullptr;

public slots:
    void save_name();
    void restore_default_name();

private:
    AppContext* m_context = nullptr;
};

class LogoSettingsPage : public QWidget {
    Q_OBJECT

public:
    explicit LogoSettingsPage(QWidget* parent = nullptr, AppContext* context = nullptr);
    LogoCard* logo_card = nullptr;
};
