#pragma once
// The page "办公文件夹": choose, create and open the office folder, and search it by file name.
// The folder's count and every search walk the tree on a worker thread: the window stays
// responsive on a large folder or a slow share, a new search or the page's end cancels the
// running one, and the count line follows the results as they arrive.

#include "ui/page.h"
#include "utilities/office_folder.h"

#include <QWidget>
#include <atomic>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

class OfficeFolderPage : public QWidget, public Page {
    Q_OBJECT

public:
    explicit OfficeFolderPage(QWidget* parent = nullptr);
    ~OfficeFolderPage() override;

    QLabel* path_label = nullptr;
    QLabel* status_label = nullptr;
    QLineEdit* search_edit = nullptr;
    QLabel* count_label = nullptr;
    QTableWidget* result_table = nullptr;

    void search(const QString& keyword) override;
    // True while a search or a count runs (tests wait for the end).
    bool busy() const;

public slots:
    void select_office_folder();
    void create_office_folder();
    void open_office_folder();
    void search_office_files();
    void open_searched_file();
    void open_searched_file_dir();
    void refresh_office_folder_status();

signals:
    void search_finished();
    void status_finished();

private:
    void add_matches(const QVector<FileMatch>& matches);
    void finish_search(const OfficeSearchOutcome& outcome);
    QString selected_path();
    void cancel_search();
    void cancel_count();

    std::shared_ptr<std::atomic_bool> m_search_cancel;
    std::shared_ptr<std::atomic_bool> m_count_cancel;
    int m_shown = 0;
};
