/*
 * Builds the office folder page: one card shows the stored folder path and its status, with
 * buttons to choose, create and open the folder, and another holds a keyword box and a four-column
 * result table. The file count and the search each run through run_off_window_thread with their
 * own shared cancel flag. The page keeps that flag in m_count_cancel or m_search_cancel, and a
 * posted result is applied only while the page still exists and that member still holds the same
 * flag. Starting a new count or search, or destroying the page, sets the old flag and drops it, so
 * stale results are ignored. status_finished and search_finished are emitted when a status or a
 * search settles on the page.
 */
#include "utilities/office_folder_page.h"

#include "core/off_thread.h"
#include "platform/open_with_desktop.h"
#include "ui/page_parts.h"
#include "ui/prompts.h"

#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <functional>

namespace {
// Sets the colour through a style sheet, which replaces any style sheet the label had before.
void set_status(QLabel* label, const QString& text, const QString& colour) {
    label->setText(text);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(colour));
}

const QString GREY = QStringLiteral("#909399");
const QString ORANGE = QStringLiteral("#e6a23c");
const QString GREEN = QStringLiteral("#67c23a");
}  // namespace

OfficeFolderPage::OfficeFolderPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("officeFolderPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(16);
    layout->addWidget(text_label(QStringLiteral("办公文件夹"), QStringLiteral("pageTitle"), this));
    layout->addWidget(text_label(QStringLiteral("创建专属办公目录，快速检索日常文件"),
                                 QStringLiteral("hintText"), this));

    QVBoxLayout* folder_layout = nullptr;
    QFrame* folder_card = card_frame(this, &folder_layout);
    folder_layout->addWidget(
        text_label(QStringLiteral("文件夹设置"), QStringLiteral("sectionTitle"), folder_card));
    path_label = new QLabel(folder_card);
    path_label->setObjectName(QStringLiteral("officePathLabel"));
    path_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    path_label->setWordWrap(true);
    folder_layout->addWidget(path_label);
    status_label = new QLabel(folder_card);
    status_label->setObjectName(QStringLiteral("officeStatusLabel"));
    folder_layout->addWidget(status_label);
    auto* folder_row = new QHBoxLayout;
    folder_row->setSpacing(12);
    auto* select =
        page_button(QStringLiteral("选择文件夹"), QStringLiteral("btnInfo"), folder_card);
    auto* create =
        page_button(QStringLiteral("创建文件夹"), QStringLiteral("btnSuccess"), folder_card);
    auto* open =
        page_button(QStringLiteral("打开文件夹"), QStringLiteral("btnDefault"), folder_card);
    for (QPushButton* button : {select, create, open}) folder_row->addWidget(button);
    folder_row->addStretch();
    folder_layout->addLayout(folder_row);
    folder_layout->addWidget(text_label(
        QStringLiteral("提示：选择一个本地文件夹作为办公目录，可在其中存放日常办公文件。文件检索"
                       "仅搜索此目录下的文件。"),
        QStringLiteral("hintText"), folder_card));
    layout->addWidget(folder_card);

    QVBoxLayout* search_layout = nullptr;
    QFrame* search_card = card_frame(this, &search_layout);
    search_layout->addWidget(
        text_label(QStringLiteral("文件超级检索"), QStringLiteral("sectionTitle"), search_card));
    auto* search_row = new QHBoxLayout;
    search_row->setSpacing(12);
    search_edit = new QLineEdit(search_card);
    search_edit->setObjectName(QStringLiteral("officeSearchEdit"));
    search_edit->setPlaceholderText(QStringLiteral("输入文件名关键词，支持模糊匹配..."));
    search_row->addWidget(search_edit, 1);
    auto* run = page_button(QStringLiteral("检索"), QStringLiteral("btnInfo"), search_card);
    search_row->addWidget(run);
    search_layout->addLayout(search_row);
    count_label =
        text_label(QStringLiteral("请输入关键词开始检索"), QStringLiteral("hintText"), search_card);
    count_label->setObjectName(QStringLiteral("officeCountLabel"));
    search_layout->addWidget(count_label);

    // Column 1 holds the full path, and selected_path reads it back from there, so the column
    // order matters.
    result_table = list_table({QStringLiteral("文件名"), QStringLiteral("文件路径"),
                               QStringLiteral("大小"), QStringLiteral("修改时间")},
                              QStringLiteral("officeResultTable"), search_card);
    result_table->setSelectionMode(QAbstractItemView::SingleSelection);
    result_table->setAlternatingRowColors(true);
    QHeaderView* header = result_table->horizontalHeader();
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    header->setSectionResizeMode(1, QHeaderView::Stretch);
    header->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(3, QHeaderView::ResizeToContents);
    search_layout->addWidget(result_table, 1);
    auto* result_row = new QHBoxLayout;
    result_row->setSpacing(12);
    auto* open_file =
        page_button(QStringLiteral("打开文件"), QStringLiteral("btnSuccess"), search_card);
    auto* open_dir =
        page_button(QStringLiteral("打开所在文件夹"), QStringLiteral("btnDefault"), search_card);
    result_row->addWidget(open_file);
    result_row->addWidget(open_dir);
    result_row->addStretch();
    search_layout->addLayout(result_row);
    layout->addWidget(search_card, 1);

    connect(select, &QPushButton::clicked, this, &OfficeFolderPage::select_office_folder);
    connect(create, &QPushButton::clicked, this, &OfficeFolderPage::create_office_folder);
    connect(open, &QPushButton::clicked, this, &OfficeFolderPage::open_office_folder);
    connect(run, &QPushButton::clicked, this, &OfficeFolderPage::search_office_files);
    // Pressing Return in the keyword box runs the same search as the button.
    connect(search_edit, &QLineEdit::returnPressed, this, &OfficeFolderPage::search_office_files);
    connect(open_file, &QPushButton::clicked, this, &OfficeFolderPage::open_searched_file);
    connect(open_dir, &QPushButton::clicked, this, &OfficeFolderPage::open_searched_file_dir);
    // Double-clicking a row opens the current row's file, the same as the open button.
    connect(result_table, &QTableWidget::cellDoubleClicked, this,
            &OfficeFolderPage::open_searched_file);

    // Runs once at construction, so the status and file count start as soon as the page exists.
    refresh_office_folder_status();
}

OfficeFolderPage::~OfficeFolderPage() {
    // Setting both flags lets running walks stop early. Their posted results are then dropped by
    // the QPointer check once the page is gone.
    cancel_search();
    cancel_count();
}

bool OfficeFolderPage::busy() const {
    // True while a count or search started here has neither delivered its final result nor been
    // cancelled.
    return m_search_cancel || m_count_cancel;
}

void OfficeFolderPage::cancel_search() {
    // The worker holds its own copy of the flag, so setting it still reaches the walk after the
    // page drops its pointer. The reset makes any later result fail the identity check.
    if (m_search_cancel) m_search_cancel->store(true);
    m_search_cancel.reset();
}

void OfficeFolderPage::cancel_count() {
    if (m_count_cancel) m_count_cancel->store(true);
    m_count_cancel.reset();
}

void OfficeFolderPage::refresh_office_folder_status() {
    // Cancels any count still running so its result cannot overwrite the new status.
    cancel_count();
    const QString path = office_folder_path();
    if (path.isEmpty()) {
        path_label->setText(QStringLiteral("当前路径：未设置"));
        set_status(status_label, QStringLiteral("状态：未设置办公文件夹，请点击「选择文件夹」"),
                   GREY);
        // status_finished is emitted on every path that settles the status, these early returns
        // included.
        emit status_finished();
        return;
    }
    path_label->setText(QStringLiteral("当前路径：") + path);
    // A stored path that is missing, or that names a file, gets the orange hint to create it.
    if (!QFileInfo(path).isDir()) {
        set_status(status_label, QStringLiteral("状态：文件夹不存在，请点击「创建文件夹」"),
                   ORANGE);
        emit status_finished();
        return;
    }
    set_status(status_label, QStringLiteral("状态：文件夹已存在 | 正在统计文件..."), GREEN);
    auto cancel = std::make_shared<std::atomic_bool>(false);
    m_count_cancel = cancel;
    // The QPointer becomes null if the page is destroyed before the result is posted.
    QPointer<OfficeFolderPage> self(this);
    // The worker captures only the path string and the flag; all widget work happens in the
    // closure it posts.
    run_off_window_thread([self, cancel, path](const Post& post) {
        const OfficeFolderStats stats = count_office_folder(path, *cancel);
        post([self, cancel, stats] {
            if (!self || self->m_count_cancel != cancel) return;  // a newer count replaced it
            // Clearing the member marks the count as finished, so busy() turns false. A replaced
            // count returns above and emits nothing, leaving status_finished to the newer count.
            self->m_count_cancel.reset();
            // A cancelled count never reaches this point, because cancelling also clears
            // m_count_cancel; stats.ok is false here only for a folder that could not be read.
            if (stats.ok)
                set_status(self->status_label,
                           QStringLiteral("状态：文件夹已存在 | 文件数：%1 | 总大小：%2")
                               .arg(stats.files)
                               .arg(format_file_size(stats.bytes)),
                           GREEN);
            else
                set_status(self->status_label,
                           QStringLiteral("状态：文件夹已存在 | 无法读取文件夹内容"), ORANGE);
            emit self->status_finished();
        });
    });
}

void OfficeFolderPage::select_office_folder() {
    const QString chosen =
        prompts().existing_directory(this, QStringLiteral("选择办公文件夹"), QDir::homePath());
    if (chosen.isEmpty()) return;
    // Stores the absolute, cleaned form, so relative parts and redundant separators never reach
    // the setting.
    const QString path = QDir::cleanPath(QFileInfo(chosen).absoluteFilePath());
    // Nothing is refreshed when saving fails, so the page keeps showing the old folder.
    if (!set_office_folder_path(path)) {
        prompts().critical(this, QStringLiteral("错误"), QStringLiteral("保存办公文件夹设置失败"));
        return;
    }
    refresh_office_folder_status();
    prompts().information(this, QStringLiteral("成功"),
                          QStringLiteral("办公文件夹已设置为：\n") + path);
}

void OfficeFolderPage::create_office_folder() {
    const QString path = office_folder_path();
    if (path.isEmpty()) {
        prompts().warning(this, QStringLiteral("提示"), QStringLiteral("请先选择文件夹路径"));
        return;
    }
    if (QFileInfo(path).isDir()) {
        prompts().information(this, QStringLiteral("提示"),
                              QStringLiteral("文件夹已存在，无需重复创建"));
        return;
    }
    // mkpath also creates any missing parent folders.
    if (!QDir().mkpath(path)) {
        prompts().critical(this, QStringLiteral("错误"),
                           QStringLiteral("创建文件夹失败：无法创建 ") + path);
        return;
    }
    refresh_office_folder_status();
    prompts().information(this, QStringLiteral("成功"), QStringLiteral("文件夹已创建：\n") + path);
}

void OfficeFolderPage::open_office_folder() {
    const QString path = office_folder_path();
    if (path.isEmpty()) {
        prompts().warning(this, QStringLiteral("提示"), QStringLiteral("请先选择文件夹路径"));
        return;
    }
    if (!QFileInfo(path).isDir()) {
        prompts().warning(this, QStringLiteral("提示"), QStringLiteral("文件夹不存在，请先创建"));
        return;
    }
    if (!open_with_desktop(path))
        prompts().critical(this, QStringLiteral("错误"),
                           QStringLiteral("打开文件夹失败：系统无法打开 ") + path);
}

// Fills the box and runs the same checks as a click, so an empty or blank keyword still gets a
// warning.
void OfficeFolderPage::search(const QString& keyword) {
    search_edit->setText(keyword);
    search_office_files();
}

void OfficeFolderPage::search_office_files() {
    const QString root = office_folder_path();
    // A path that is set but missing on disk is refused here, the same as an unset one.
    if (root.isEmpty() || !QFileInfo(root).isDir()) {
        prompts().warning(this, QStringLiteral("提示"), QStringLiteral("请先设置并创建办公文件夹"));
        return;
    }
    const QString keyword = normalize_search_keyword(search_edit->text());
    if (keyword.isEmpty()) {
        prompts().warning(this, QStringLiteral("提示"), QStringLiteral("请输入检索关键词"));
        return;
    }
    // The previous search is cancelled before the table is cleared, so none of its batches can
    // land among the new results.
    cancel_search();
    result_table->setRowCount(0);
    m_shown = 0;
    count_label->setText(QStringLiteral("正在检索..."));
    auto cancel = std::make_shared<std::atomic_bool>(false);
    m_search_cancel = cancel;
    QPointer<OfficeFolderPage> self(this);
    // current is true only while the page exists and this search's flag is still the page's
    // latest. Both posted closures check it before touching the page.
    const auto current = [self, cancel] { return self && self->m_search_cancel == cancel; };
    run_off_window_thread([current, self, cancel, root, keyword](const Post& post) {
        const OfficeSearchOutcome outcome =
            ::search_office_files(root, keyword, *cancel, [&](QVector<FileMatch> matches) {
                post([current, self, matches = std::move(matches)] {
                    if (current()) self->add_matches(matches);
                });
            });
        // The outcome is posted after the walk returns, and therefore after every batch of this
        // search has been posted.
        post([current, self, outcome] {
            if (current()) self->finish_search(outcome);
        });
    });
}

void OfficeFolderPage::add_matches(const QVector<FileMatch>& matches) {
    // Turning updates off while rows are added avoids a repaint for each row of a large batch.
    result_table->setUpdatesEnabled(false);
    for (const FileMatch& match : matches) {
        const int row = result_table->rowCount();
        result_table->insertRow(row);
        const QStringList cells = {match.name, match.path, match.size_text, match.time_text};
        for (int column = 0; column < cells.size(); ++column)
            result_table->setItem(row, column, new QTableWidgetItem(cells.at(column)));
    }
    result_table->setUpdatesEnabled(true);
    // The count comes from the table's rows, so it covers every batch added so far for this
    // search.
    m_shown = result_table->rowCount();
    count_label->setText(QStringLiteral("正在检索...已找到 %1 个匹配文件").arg(m_shown));
}

void OfficeFolderPage::finish_search(const OfficeSearchOutcome& outcome) {
    // A cancelled search never reaches this point: cancelling clears m_search_cancel, so current()
    // fails. A not-ok outcome here therefore carries the error of a root that could not be read.
    m_search_cancel.reset();
    if (!outcome.ok) {
        // Rows already shown are cleared, so a failed search leaves no partial list.
        result_table->setRowCount(0);
        m_shown = 0;
        count_label->setText(QStringLiteral("检索失败"));
        prompts().critical(this, QStringLiteral("错误"),
                           QStringLiteral("检索失败：") + outcome.error);
        emit search_finished();
        return;
    }
    QString text = QStringLiteral("检索完成，共找到 %1 个匹配文件").arg(m_shown);
    // m_shown reaches OFFICE_SEARCH_LIMIT only when the walk stopped at the limit, so this note
    // marks a list that was cut off.
    if (m_shown >= OFFICE_SEARCH_LIMIT) text += QStringLiteral("（最多显示500条）");
    count_label->setText(text);
    emit search_finished();
}

QString OfficeFolderPage::selected_path() {
    const int row = result_table->currentRow();
    // Also warns when the row has no path item; callers treat the empty return as already handled.
    if (row < 0 || !result_table->item(row, 1)) {
        prompts().warning(this, QStringLiteral("提示"), QStringLiteral("请先选择一个文件"));
        return QString();
    }
    return result_table->item(row, 1)->text();
}

void OfficeFolderPage::open_searched_file() {
    const QString path = selected_path();
    if (path.isEmpty()) return;
    // The file may have been moved or deleted since the search listed it.
    if (!QFileInfo::exists(path)) {
        prompts().warning(this, QStringLiteral("提示"), QStringLiteral("文件不存在"));
        return;
    }
    if (!open_with_desktop(path))
        prompts().critical(this, QStringLiteral("错误"),
                           QStringLiteral("打开文件失败：系统无法打开 ") + path);
}

void OfficeFolderPage::open_searched_file_dir() {
    const QString path = selected_path();
    if (path.isEmpty()) return;
    // absolutePath is the folder part of the path, without the file name.
    const QString folder = QFileInfo(path).absolutePath();
    if (!QFileInfo(folder).isDir()) {
        prompts().warning(this, QStringLiteral("提示"), QStringLiteral("文件夹不存在"));
        return;
    }
    if (!open_with_desktop(folder))
        prompts().critical(this, QStringLiteral("错误"),
                           QStringLiteral("打开文件夹失败：系统无法打开 ") + folder);
}
