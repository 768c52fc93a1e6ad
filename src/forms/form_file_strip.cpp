/*
 * Shows and edits the attached files of one image or video field. The widget holds the field's
 * list of file references. Adding copies the chosen files into the form files folder and appends
 * their references, and removing drops a reference. Every change ends in rebuild, which redraws
 * the count label and one cell per reference. Clicking a cell opens its file, images in a preview
 * dialog and videos through the desktop; the current list is exposed through references().
 */
#include "forms/form_file_strip.h"

#include "core/clock.h"
#include "forms/form_files.h"
#include "forms/form_thumbnail.h"
#include "forms/form_values.h"
#include "forms/image_preview_dialog.h"
#include "platform/open_with_desktop.h"
#include "ui/prompts.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

FormFileStrip::FormFileStrip(const FormField& field, const QStringList& references,
                             QWidget* parent)
    : QWidget(parent),
      m_field(field),
      m_video(field.field_type == QLatin1String("video")),
      m_references(references) {
    setObjectName(QStringLiteral("file_strip_%1").arg(field.id));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* top = new QHBoxLayout();
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("file_count"));
    top->addWidget(m_count);
    auto* add = new QPushButton(m_video ? QStringLiteral("+ 添加视频") : QStringLiteral("+ 添加图片"), this);
    add->setObjectName(QStringLiteral("btnInfo"));
    connect(add, &QPushButton::clicked, this, &FormFileStrip::choose_files);
    top->addWidget(add);
    top->addStretch();
    layout->addLayout(top);

    auto* scroll = new QScrollArea(this);
    scroll->setFixedHeight(m_video ? 80 + 36 : 110 + 24);
    scroll->setWidgetResizable(true);
    // Vertical scrolling is off, so the strip only scrolls sideways through its single row of
    // cells.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* strip = new QWidget(scroll);
    m_items = new QHBoxLayout(strip);
    m_items->setContentsMargins(2, 2, 2, 2);
    m_items->setSpacing(8);
    scroll->setWidget(strip);
    layout->addWidget(scroll);
    rebuild();
}

void FormFileStrip::rebuild() {
    // Old cells go through deleteLater rather than delete, since rebuild runs from clicks on
    // buttons inside those very cells. The previous stretch has no widget and is simply deleted.
    while (QLayoutItem* item = m_items->takeAt(0)) {
        if (QWidget* widget = item->widget()) widget->deleteLater();
        delete item;
    }
    const int n = int(m_references.size());
    if (n > 0) {
        // For example, three images read 已上传3张 and three videos read 已上传3个.
        m_count->setText(m_video ? QStringLiteral("已上传%1个").arg(n) : QStringLiteral("已上传%1张").arg(n));
        m_count->setStyleSheet(QStringLiteral("color: #27ae60;"));
    } else {
        m_count->setText(m_video ? QStringLiteral("未选择视频") : QStringLiteral("未选择图片"));
        m_count->setStyleSheet(QStringLiteral("color: #909399;"));
    }
    // Each cell's lambdas capture its index i; because every add or remove rebuilds all cells,
    // those indexes stay aligned with m_references.
    for (int i = 0; i < n; ++i) {
        const QString path = resolve_form_file_path(m_references.at(i));
        const bool exists = QFileInfo(path).isFile();
        auto* cell = new QWidget();
        auto* column = new QVBoxLayout(cell);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(2);
        auto* open = new QPushButton(cell);
        open->setObjectName(QStringLiteral("file_button"));
        open->setStyleSheet(form_file_button_style());
        open->setToolTip(form_file_name(m_references.at(i)));
        if (m_video) {
            open->setFixedSize(160, 60);
            // Video cells show the file name, prefixed with [文件不存在] when the resolved path is not
            // a regular file.
            open->setText((exists ? QString() : QStringLiteral("[文件不存在] ")) +
                          form_file_name(m_references.at(i)));
        } else {
            open->setFixedSize(80, 80);
            // Image cells show a 76-pixel thumbnail inside the 80-pixel button. When the state is
            // not Ok, they show text instead, distinguishing Missing from any other failure.
            const FormThumbnail thumbnail = load_form_thumbnail(path, 76);
            if (thumbnail.state == FormThumbnail::State::Ok) {
                open->setIcon(thumbnail.pixmap);
                open->setIconSize(QSize(76, 76));
            } else {
                open->setText(thumbnail.state == FormThumbnail::State::Missing
                                  ? QStringLiteral("文件不存在")
                                  : QStringLiteral("加载失败"));
            }
        }
        connect(open, &QPushButton::clicked, this, [this, i] { open_file(i); });
        column->addWidget(open);
        auto* remove = new QPushButton(QStringLiteral("× 删除"), cell);
        remove->setObjectName(QStringLiteral("btnDanger"));
        remove->setFixedWidth(m_video ? 160 : 80);
        connect(remove, &QPushButton::clicked, this, [this, i] { remove_file(i); });
        column->addWidget(remove);
        m_items->addWidget(cell);
    }
    // The trailing stretch keeps the cells packed to the left; the next rebuild's loop takes it
    // out again.
    m_items->addStretch();
}

void FormFileStrip::choose_files() {
    const QStringList files =
        m_video ? prompts().open_file_names(
                      this, QStringLiteral("选择视频"), QString(),
                      QStringLiteral("视频文件 (*.mp4 *.avi *.mov *.wmv *.mkv *.flv);;所有文件 (*.*)"))
                : prompts().open_file_names(
                      this, QStringLiteral("选择图片"), QString(),
                      QStringLiteral(
                          "图片文件 (*.jpg *.jpeg *.png *.gif *.bmp *.webp);;所有文件 (*.*)"));
    // A cancelled file dialog gives an empty list and changes nothing.
    if (!files.isEmpty()) add_files(files);
}

void FormFileStrip::add_files(const QStringList& files) {
    // One timestamp serves the whole batch, and the field id and list position keep the prefixes
    // apart. With seconds S, two files of field 5 get S_5_0 and S_5_1.
    const qint64 seconds = now_local().toSecsSinceEpoch();
    for (int i = 0; i < files.size(); ++i) {
        const FormFileCopy copy = copy_into_form_files(
            files.at(i), QStringLiteral("%1_%2_%3").arg(seconds).arg(m_field.id).arg(i));
        // An empty reference marks a failed copy. It is reported with the source's file name and
        // error, and the loop goes on with the next file.
        if (copy.reference.isEmpty())
            prompts().warning(this, QStringLiteral("错误"),
                              QStringLiteral("文件复制失败：%1: %2")
                                  .arg(QFileInfo(files.at(i)).fileName(), copy.error));
        else
            m_references << copy.reference;
    }
    rebuild();
}

void FormFileStrip::remove_file(int index) {
    // Only the reference is dropped; the copied file is not deleted here.
    if (index < 0 || index >= m_references.size()) return;
    m_references.removeAt(index);
    rebuild();
}

void FormFileStrip::open_file(int index) {
    if (index < 0 || index >= m_references.size()) return;
    const QString path = resolve_form_file_path(m_references.at(index));
    // Existence is checked again at click time, since the file can vanish after the strip was
    // drawn.
    if (!QFileInfo(path).isFile()) {
        prompts().warning(this, QStringLiteral("提示"), QStringLiteral("文件不存在"));
        return;
    }
    if (m_video) {
        open_with_desktop(path);
        return;
    }
    ImagePreviewDialog preview(path, this);
    preview.exec();
}
