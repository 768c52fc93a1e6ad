#pragma once
// The page "数据同步": the sync secret and token, the server for the app and other PCs with
// its QR code and the network diagnosis, the whole-database copy from another PC, a
// sub-account's connection to its master, and two start-up settings of the window. The work
// is done by the window's SyncControl and the core functions; the page shows their results.

#include "ui/page.h"

#include <QWidget>
#include <memory>

class AppContext;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class SyncControl;

class SyncPage : public QWidget, public Page {
    Q_OBJECT

public:
    explicit SyncPage(QWidget* parent = nullptr, AppContext* context = nullptr);
    ~SyncPage() override;

    void refresh() override;

public slots:
    void _copy_sync_secret();
    void _save_sync_secret();
    void _copy_sync_token();
    void _refresh_sync_qrcode();
    void _diagnose_network();
    void toggle_sync_server();
    void do_client_sync();
    void toggle_master_connection();
    void manual_sync_from_master();

private:
    QWidget* build_secret_card();
    QWidget* build_host_card();
    QWidget* build_client_card();
    QWidget* build_master_card();
    QWidget* build_settings_card();
    void show_server_state();
    void show_master_state();
    void set_status(QLabel* label, const QString& text, const QString& tone);

    AppContext* m_context;
    std::unique_ptr<SyncControl> m_own_control;  // outside a window only
    SyncControl* m_control;
    bool m_is_admin = true;

    QLineEdit* m_secret = nullptr;
    QLineEdit* m_token = nullptr;
    QLineEdit* m_host_port = nullptr;
    QCheckBox* m_allow_external = nullptr;
    QPushButton* m_server_button = nullptr;
    QLabel* m_panel = nullptr;
    QLabel* m_server_status = nullptr;
    QLabel* m_qr = nullptr;
    QLabel* m_qr_text = nullptr;
    QLineEdit* m_client_ip = nullptr;
    QLineEdit* m_client_port = nullptr;
    QPushButton* m_client_button = nullptr;
    QLabel* m_client_status = nullptr;
    QLineEdit* m_master_ip = nullptr;
    QLineEdit* m_master_port = nullptr;
    QPushButton* m_master_button = nullptr;
    QLabel* m_master_status = nullptr;
};
