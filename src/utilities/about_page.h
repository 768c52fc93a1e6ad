#pragma once
// The page "关于软件": the software's facts, the legal texts, the update check, the mobile
// app's download card and the version history.

#include "ui/page.h"
#include "utilities/update_check.h"

#include <QWidget>

class QPushButton;
class QTimer;

class AboutPage : public QWidget, public Page {
    Q_OBJECT

public:
    explicit AboutPage(QWidget* parent = nullptr);

    QPushButton* check_button = nullptr;

public slots:
    // Fetches the update document on a worker thread; the answer comes through
    // update_check_finished within UPDATE_CHECK_TIMEOUT_MS and a little slack.
    void check_for_update();
    void _show_update_result(const UpdateDocument& document);

signals:
    void update_check_finished(const UpdateDocument& document);

private:
    void show_legal_text(const QString& title, const QString& text);
    void copy_download_url();
    void open_download_url();

    QTimer* m_poll = nullptr;
};

Q_DECLARE_METATYPE(UpdateDocument)
