#pragma once
// The tab "🔐 安全设置" of "知禾智库": masking, read-only mode and the registers the assistant may
// read, preset from the stored settings.

#include "assistant/security_manager.h"

#include <QList>
#include <QWidget>

class QCheckBox;
class QPushButton;

class SecuritySettingsTab : public QWidget {
    Q_OBJECT

public:
    explicit SecuritySettingsTab(QWidget* parent = nullptr);

    QCheckBox* mask_check = nullptr;
    QCheckBox* read_only_check = nullptr;
    QList<QCheckBox*> table_checks;  // in the order of the permission list
    QPushButton* save_button = nullptr;

public slots:
    void save_settings();

private:
    SecurityManager m_manager;
};
