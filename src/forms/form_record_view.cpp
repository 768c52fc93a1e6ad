/*
 * Shows one stored record read-only in a dialog. The header bar gives the submitter and times.
 * Below it is a two-column table with each field's name and its value, found in the parsed
 * data_json through FormValues. File fields get a cell widget built by file_cell: picture
 * thumbnails, or video names, as buttons that open the resolved file through open_file. Other
 * fields show view_cell_text, and textarea rows are sized by text_row_height with the table font's
 * metrics.
 */
#include "forms/form_record_view.h"

#include "forms/form_thumbnail.h"
#include "forms/form_values.h"
#include "forms/image_preview_dialog.h"
#include "platform/open_with_desktop.h"
#include "ui/prompts.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// This text is added to the tooltip of a missing picture and explains how to restore the file.
const QString MISSING_HINT = QStringLiteral(
    "\n\n请从原电脑将图片文件复制到以上路径。\n（JSON导入恢复时如选择包含images目录的备份文件夹，图片会自动复制）");
}  // namespace

FormRecordViewDialog::FormRecordViewDialog(const QString& form_name, const QList<FormField>& fields,
                                           const FormRecord& record, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("查看数据 - ") + form_name);
    resize(780, 620);
    auto* layout = new QVBoxLayout(this);
    QString info = QStringLiteral("提交人：%1    提交时间：%2")
                       .arg(record.submit_user.isEmpty() ? QStringLiteral("未知") : record.submit_user,
                            record.submit_time);
    // The update time is shown only when the record has one.
    if (!record.updated_time.isEmpty()) info += QStringLiteral("    更新时间：") + record.updated_time;
    auto* bar = new QLabel(info, this);
    bar->setObjectName(QStringLiteral("record_info"));
    bar->setStyleSheet(QStringLiteral("background: #f0f7ff; color: #1e3a5f; padding: 8px; border-radius: 4px;"));
    layout->addWidget(bar);

    // There is one row per current field, so keys in data_json that name no field are not shown.
    m_table = new QTableWidget(int(fields.size()), 2, this);
    m_table->setObjectName(QStringLiteral("record_table"));
    m_table->setHorizontalHeaderLabels({QStringLiteral("字段名"), QStringLiteral("字段值")});
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->setVisible(false);
    m_table->setWordWrap(true);
    m_table->setColumnWidth(0, 160);
    m_table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    const FormValues values = FormValues::parse(record.data_json);
    const QFontMetrics metrics(m_table->font());
    for (int r = 0; r < fields.size(); ++r) {
        const FormField& field = fields.at(r);
        auto* name = new QTableWidgetItem(field.field_name);
        name->setTextAlignment(Qt::AlignCenter);
        m_table->setItem(r, 0, name);
        const QJsonValue value = values.value(field);
        if (is_file_type(field.field_type)) {
            m_table->setCellWidget(r, 1, file_cell(field, parse_form_file_list(value)));
            // A height of 84 leaves room for the 72-pixel buttons plus the cell's 4-pixel margins.
            m_table->setRowHeight(r, 84);
            continue;
        }
        const QString text = view_cell_text(field, value);
        auto* item = new QTableWidgetItem(text);
        item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        m_table->setItem(r, 1, item);
        // Textarea rows get a height computed from their text, measured line by line with the
        // table's font. Every other row is 42 high.
        m_table->setRowHeight(
            r, field.field_type == QLatin1String("textarea")
                   ? text_row_height(text, [&](const QString& line) {
                         return metrics.horizontalAdvance(line);
                     })
                   : 42);
    }
    layout->addWidget(m_table, 1);
    auto* close = new QPushButton(QStringLiteral("关闭"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(close, 0, Qt::AlignRight);
}

QWidget* FormRecordViewDialog::file_cell(const FormField& field, const QStringList& references) {
    // Only the type "video" is shown as named buttons; every other file type is shown as picture
    // thumbnails.
    const bool video = field.field_type == QLatin1String("video");
    auto* cell = new QWidget(m_table);
    auto* row = new QHBoxLayout(cell);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(6);
    if (references.isEmpty()) {
        auto* none = new QLabel(video ? QStringLiteral("未上传视频") : QStringLiteral("未上传图片"), cell);
        none->setStyleSheet(QStringLiteral("color: #909399;"));
        row->addWidget(none);
    }
    for (const QString& reference : references) {
        // The stored reference is turned into a file path, which is used for the thumbnail, the
        // tooltips and the click handler.
        const QString path = resolve_form_file_path(reference);
        auto* button = new QPushButton(cell);
        button->setObjectName(QStringLiteral("record_file"));
        button->setStyleSheet(form_file_button_style());
        if (video) {
            // A missing video file is marked "[不存在]" in front of its name. This check happens only
            // when the cell is built.
            button->setText((QFileInfo(path).isFile() ? QString() : QStringLiteral("[不存在] ")) +
                            form_file_name(reference));
        } else {
            button->setFixedSize(72, 72);
            // A 68-pixel thumbnail fits inside the 72-pixel button. The thumbnail state chooses
            // between the picture, a "broken" label and a "missing" label with the path.
            const FormThumbnail thumbnail = load_form_thumbnail(path, 68);
            if (thumbnail.state == FormThumbnail::State::Ok) {
                button->setIcon(thumbnail.pixmap);
                button->setIconSize(QSize(68, 68));
                button->setToolTip(form_file_name(reference));
            } else if (thumbnail.state == FormThumbnail::State::Broken) {
                button->setText(QStringLiteral("图片\n损坏"));
                button->setToolTip(QStringLiteral("图片文件加载失败：") + path);
            } else {
                button->setText(QStringLiteral("🖼️\n图片缺失"));
                button->setToolTip(QStringLiteral("图片文件缺失：") + path + MISSING_HINT);
            }
        }
        // The path and kind are captured by value. A click checks the file again, because it may
        // have changed since the cell was built.
        connect(button, &QPushButton::clicked, this, [this, path, video] { open_file(path, video); });
        row->addWidget(button);
    }
    row->addStretch();
    return cell;
}

void FormRecordViewDialog::open_file(const QString& path, bool video) {
    // A file that is gone, or that is not a regular file, gives a warning naming the path instead
    // of opening anything.
    if (!QFileInfo(path).isFile()) {
        prompts().warning(this, QStringLiteral("图片文件缺失"),
                          QStringLiteral("该图片文件不存在：\n\n%1\n\n请从原电脑将图片文件复制到以上路径。\n"
                                         "（JSON导入恢复时，选择包含images目录的备份文件夹可自动复制图片）")
                              .arg(path));
        return;
    }
    if (video) {
        // Videos are handed to the desktop's default application, while pictures open in a modal
        // preview.
        open_with_desktop(path);
        return;
    }
    ImagePreviewDialog preview(path, this);
    preview.exec();
}
