/*
 * Shows one resident's stored front and back ID photos in a frame, with upload and delete buttons
 * per side and a PDF export. reload reads the stored row and passes each side's path to
 * show_photo. show_photo sets the label and the m_front_shown or m_back_shown flag together, and
 * has_photo answers from those flags. Upload and delete call the storage functions, then
 * show_photo again. Export re-reads the storage and hands both paths to write_id_card_pdf.
 */
#include "residents/id_card_photo_section.h"

#include "core/console.h"
#include "residents/id_card_pdf.h"
#include "ui/prompts.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Both the initial label text and the reset text in show_photo.
const QString NO_PHOTO = QStringLiteral("暂无照片");

QString side_title(IdCardSide side) {
    return side == IdCardSide::Front ? QStringLiteral("身份证正面") : QStringLiteral("身份证反面");
}
}  // namespace

IdCardPhotoSection::IdCardPhotoSection(qint64 resident_id, QWidget* parent)
    : QFrame(parent), m_resident_id(resident_id) {
    setObjectName(QStringLiteral("idCardSection"));
    setStyleSheet(
        QStringLiteral("QFrame#idCardSection { background: #eef6ff; border: 1px solid "
                       "#cfe3fb; border-radius: 8px; }"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 12);
    auto* title = new QLabel(QStringLiteral("🪪 身份证照片留存"), this);
    title->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 14px; color: #1e3a5f;"));
    layout->addWidget(title);

    auto* boxes = new QHBoxLayout();
    boxes->setSpacing(16);
    // Builds both columns the same way; side is captured by value, so each button acts on its own
    // side.
    for (IdCardSide side : {IdCardSide::Front, IdCardSide::Back}) {
        const bool front = side == IdCardSide::Front;
        auto* column = new QVBoxLayout();
        auto* caption = new QLabel(side_title(side), this);
        caption->setAlignment(Qt::AlignCenter);
        column->addWidget(caption);
        auto* photo = new QLabel(NO_PHOTO, this);
        photo->setObjectName(front ? QStringLiteral("front_photo") : QStringLiteral("back_photo"));
        // Fixed slightly larger than the 160 by 120 box that show_photo scales pixmaps into.
        photo->setFixedSize(164, 124);
        photo->setAlignment(Qt::AlignCenter);
        photo->setStyleSheet(QStringLiteral(
            "background: white; border: 1px dashed #9bb8d8; border-radius: 4px; color: #999999;"));
        column->addWidget(photo, 0, Qt::AlignCenter);
        (front ? m_front : m_back) = photo;
        auto* buttons = new QHBoxLayout();
        auto* upload =
            new QPushButton(front ? QStringLiteral("上传正面") : QStringLiteral("上传反面"), this);
        upload->setObjectName(QStringLiteral("btnInfo"));
        auto* remove = new QPushButton(QStringLiteral("删除"), this);
        remove->setObjectName(QStringLiteral("btnDanger"));
        connect(upload, &QPushButton::clicked, this, [this, side] { upload_photo(side); });
        connect(remove, &QPushButton::clicked, this, [this, side] { delete_photo(side); });
        buttons->addWidget(upload);
        buttons->addWidget(remove);
        column->addLayout(buttons);
        boxes->addLayout(column);
    }
    boxes->addStretch();
    layout->addLayout(boxes);
    auto* pdf = new QPushButton(QStringLiteral("📄 导出身份证PDF"), this);
    pdf->setObjectName(QStringLiteral("btnSuccess"));
    connect(pdf, &QPushButton::clicked, this, &IdCardPhotoSection::export_pdf);
    layout->addWidget(pdf, 0, Qt::AlignLeft);
    // Runs last, once both labels exist.
    reload();
}

bool IdCardPhotoSection::has_photo(IdCardSide side) const {
    return side == IdCardSide::Front ? m_front_shown : m_back_shown;
}

void IdCardPhotoSection::reload() {
    // With no stored row, both sides are shown as having no photo.
    const auto row = load_id_card_photos(m_resident_id);
    for (IdCardSide side : {IdCardSide::Front, IdCardSide::Back})
        show_photo(side, row ? id_card_photo_path(*row, side) : QString());
}

void IdCardPhotoSection::show_photo(IdCardSide side, const QString& path) {
    QLabel* label = box(side);
    bool& shown = side == IdCardSide::Front ? m_front_shown : m_back_shown;
    // An empty path loads nothing, and an unreadable file gives a null pixmap; both show the
    // placeholder and clear the shown flag.
    const QPixmap pixmap = path.isEmpty() ? QPixmap() : QPixmap(path);
    shown = !pixmap.isNull();
    if (shown) {
        label->setPixmap(pixmap.scaled(160, 120, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        label->setToolTip(QFileInfo(path).absoluteFilePath());
    } else {
        // The pixmap is cleared first so the placeholder text is what the label shows.
        label->setPixmap(QPixmap());
        label->setText(NO_PHOTO);
        label->setToolTip(QString());
    }
}

void IdCardPhotoSection::upload_photo(IdCardSide side) {
    const QString source =
        prompts().open_file_name(this, QStringLiteral("选择照片"), QString(),
                                 QStringLiteral("图片文件 (*.jpg *.jpeg *.png *.bmp)"));
    // An empty name means the file dialog was cancelled.
    if (source.isEmpty()) return;
    const PhotoResult result = save_id_card_photo(m_resident_id, side, source);
    if (!result.ok) {
        prompts().warning(this, QStringLiteral("失败"), QStringLiteral("照片上传失败"));
        return;
    }
    // Shows the path returned by the save, not the chosen source file.
    show_photo(side, result.path);
    prompts().information(this, QStringLiteral("成功"), QStringLiteral("照片上传成功"));
}

void IdCardPhotoSection::delete_photo(IdCardSide side) {
    // Goes by what is displayed: a stored path whose file cannot be loaded counts as no photo, so
    // deleting it is refused here.
    if (!has_photo(side)) {
        prompts().information(this, QStringLiteral("提示"), QStringLiteral("暂无照片可删除"));
        return;
    }
    if (!prompts().question(
            this, QStringLiteral("确认删除"),
            QStringLiteral("确定要删除") + side_title(side) + QStringLiteral("吗？")))
        return;
    // If the delete fails, nothing changes on screen and no message is shown.
    if (delete_id_card_photo(m_resident_id, side)) show_photo(side, QString());
}

void IdCardPhotoSection::export_pdf() {
    try {
        // Reads storage rather than the shown flags, so a stored but unloadable path still goes to
        // the PDF and is painted as the placeholder.
        const auto row = load_id_card_photos(m_resident_id);
        const QString front = row ? id_card_photo_path(*row, IdCardSide::Front) : QString();
        const QString back = row ? id_card_photo_path(*row, IdCardSide::Back) : QString();
        // Export proceeds when at least one side has a stored path.
        if (front.isEmpty() && back.isEmpty()) {
            prompts().warning(this, QStringLiteral("提示"), QStringLiteral("请先上传身份证照片"));
            return;
        }
        QString path = prompts().save_file_name(this, QStringLiteral("导出身份证PDF"),
                                                QStringLiteral("身份证照片.pdf"),
                                                QStringLiteral("PDF文件 (*.pdf)"));
        if (path.isEmpty()) return;
        // The suffix check ignores case: "a.PDF" is kept as it is, and "a" becomes "a.pdf".
        if (!path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
            path += QStringLiteral(".pdf");
        // Each status returns after its own message.
        switch (write_id_card_pdf(path, front, back)) {
            case IdCardPdfStatus::PainterFailed:
                prompts().critical(
                    this, QStringLiteral("错误"),
                    QStringLiteral("无法创建PDF绘制器，请检查输出路径是否有写入权限"));
                return;
            case IdCardPdfStatus::NotCreated:
                prompts().warning(this, QStringLiteral("导出异常"),
                                  QStringLiteral("PDF文件未生成，请检查输出路径是否有写入权限"));
                return;
            case IdCardPdfStatus::Written:
                prompts().information(this, QStringLiteral("导出成功"),
                                      QStringLiteral("身份证PDF已保存到：\n") + path +
                                          QStringLiteral("\n\n文件大小：") +
                                          QString::number(QFileInfo(path).size()) +
                                          QStringLiteral(" 字节"));
                return;
        }
    } catch (const std::exception& e) {
        // Any exception from the load, the dialogs or the writing ends the export with this
        // message and a console line.
        const QString error = QString::fromUtf8(e.what());
        console_print(QStringLiteral("[身份证PDF] 导出失败: ") + error);
        prompts().critical(this, QStringLiteral("导出失败"),
                           QStringLiteral("导出身份证PDF时发生错误：\n\n") + error +
                               QStringLiteral("\n\n详细信息已输出到控制台"));
    }
}
