/*
 * Edits the village map in a dialog that works on a copy. The constructor fills its own canvas
 * from the home canvas, the tool bar sets the canvas's mode, colour, width and font size, and the
 * action buttons delete, upload or clear. m_modified records an added or deleted mark, a new image
 * or a clear. finish, reached by the return button or Escape, copies everything back to the source
 * canvas, stores the map unless keep_unchanged_value is set and nothing changed, and then accepts.
 */
#include "dashboard/village_map_dialog.h"

#include "dashboard/village_map.h"
#include "dashboard/village_map_canvas.h"
#include "ui/prompts.h"

#include <QApplication>
#include <QButtonGroup>
#include <QColorDialog>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

namespace {
// The mode string given to set_draw_mode, the button label and its tooltip; the order of TOOLS is
// the order of the buttons.
struct Tool {
    const char *mode, *text, *tip;
};
// clang-format off
const Tool TOOLS[] = {
    {"select", "选择", "选择元素后删除"},
    {"pan", "平移", "拖拽移动图片"},
    {"annotation", "标注", "红色圆点+文字气泡"},
    {"line", "直线", "绘制直线"},
    {"rectangle", "矩形", "拖拽绘制空心矩形"},
    {"circle", "圆形", "拖拽绘制空心圆形"},
    {"arrow", "箭头", "拖拽绘制带箭头直线"},
    {"text", "文字", "点击添加文字"},
};
// clang-format on
const QString IMAGE_FILTER = QStringLiteral("图片文件 (*.png *.jpg *.jpeg *.bmp)");
}  // namespace

VillageMapFullScreenDialog::VillageMapFullScreenDialog(VillageMapCanvas* source, QWidget* parent,
                                                       bool keep_unchanged_value)
    : QDialog(parent), m_source(source), m_keep_unchanged(keep_unchanged_value) {
    setObjectName(QStringLiteral("villageMapEditor"));
    setWindowTitle(QStringLiteral("村居布局编辑"));
    setMinimumSize(900, 600);
    if (const QScreen* screen = QApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // 90% of the primary screen's free area, never below the minimum: a 1920 by 1040 area
        // gives 1728 by 936.
        resize(std::max(900, int(area.width() * 0.9)), std::max(600, int(area.height() * 0.9)));
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 10);

    canvas = new VillageMapCanvas(this, 8);
    canvas->setObjectName(QStringLiteral("editorCanvas"));
    canvas->wheel_zoom = true;
    // A copy of the home map: its image, marks, colour, width and font size.
    canvas->set_background(source->background(), source->background_png());
    // The canvas is not shown yet, so any marks still in old coordinates are converted on its
    // first resize.
    canvas->set_annotations(source->annotations());
    canvas->current_color = source->current_color;
    canvas->pen_width = source->pen_width;
    canvas->font_size = source->font_size;
    // Additions and deletions on the canvas count as changes for finish.
    connect(canvas, &VillageMapCanvas::annotation_added, this, [this] { m_modified = true; });

    layout->addWidget(build_tool_bar());
    layout->addWidget(canvas, 1);
    auto* hint = new QLabel(
        QStringLiteral(
            "提示：滚轮缩放图片（以鼠标位置为中心）；选择「平移」工具拖拽移动图片；「适应窗口」恢复"
            "初始大小；"
            "选择工具点击元素选中（Ctrl+点击多选）后「删除选中」；按ESC或「返回」退出并自动保存"),
        this);
    hint->setObjectName(QStringLiteral("hintText"));
    hint->setWordWrap(true);
    layout->addWidget(hint);
}

QWidget* VillageMapFullScreenDialog::build_tool_bar() {
    auto* bar = new QWidget(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    m_tools = new QButtonGroup(this);
    m_tools->setExclusive(false);
    for (const Tool& tool : TOOLS) {
        auto* button = new QPushButton(QString::fromUtf8(tool.text), bar);
        button->setObjectName(QStringLiteral("btnDefault"));
        button->setProperty("tool", QString::fromUtf8(tool.mode));
        button->setToolTip(QString::fromUtf8(tool.tip));
        button->setCheckable(true);
        m_tools->addButton(button);
        row->addWidget(button);
    }
    // Exclusive by hand, so that a click on the active tool returns to no tool.
    connect(m_tools, &QButtonGroup::buttonClicked, this, [this](QAbstractButton* clicked) {
        // By now the clicked button has toggled: clicking "line" while "pan" is checked unchecks
        // pan and selects line, and clicking line again sets "none".
        for (QAbstractButton* other : m_tools->buttons())
            if (other != clicked) other->setChecked(false);
        canvas->set_draw_mode(clicked->isChecked() ? clicked->property("tool").toString()
                                                   : QStringLiteral("none"));
    });

    row->addSpacing(8);
    row->addWidget(new QLabel(QStringLiteral("颜色:"), bar));
    color_button = new QPushButton(bar);
    color_button->setObjectName(QStringLiteral("colorButton"));
    color_button->setToolTip(QStringLiteral("选择颜色"));
    color_button->setFixedWidth(36);
    connect(color_button, &QPushButton::clicked, this, &VillageMapFullScreenDialog::choose_color);
    row->addWidget(color_button);
    show_color();

    row->addWidget(new QLabel(QStringLiteral("粗细:"), bar));
    auto* width = new QComboBox(bar);
    width->setObjectName(QStringLiteral("widthBox"));
    const std::pair<const char*, int> widths[] = {{"细", 1}, {"中", 2}, {"粗", 4}};
    for (const auto& [text, value] : widths) width->addItem(QString::fromUtf8(text), value);
    // std::max turns findData's -1 for an unlisted width into the first entry.
    width->setCurrentIndex(std::max(0, width->findData(canvas->pen_width)));
    connect(width, &QComboBox::currentIndexChanged, this,
            [this, width] { canvas->pen_width = width->currentData().toInt(); });
    row->addWidget(width);

    row->addWidget(new QLabel(QStringLiteral("字号:"), bar));
    auto* size = new QComboBox(bar);
    size->setObjectName(QStringLiteral("fontSizeBox"));
    for (int value : {12, 14, 16, 18, 20}) size->addItem(QString::number(value), value);
    size->setCurrentIndex(std::max(0, size->findData(canvas->font_size)));
    connect(size, &QComboBox::currentIndexChanged, this,
            [this, size] { canvas->font_size = size->currentData().toInt(); });
    row->addWidget(size);

    row->addSpacing(8);
    auto* fit = new QPushButton(QStringLiteral("适应窗口"), bar);
    fit->setObjectName(QStringLiteral("btnDefault"));
    fit->setToolTip(QStringLiteral("恢复图片适应窗口大小"));
    // reset_view emits scale_changed, so the label below follows.
    connect(fit, &QPushButton::clicked, canvas, &VillageMapCanvas::reset_view);
    row->addWidget(fit);
    scale_label = new QLabel(canvas->get_scale_percent(), bar);
    scale_label->setObjectName(QStringLiteral("scaleLabel"));
    connect(canvas, &VillageMapCanvas::scale_changed, this,
            [this] { scale_label->setText(canvas->get_scale_percent()); });
    row->addWidget(scale_label);

    // Creates a button, connects it to a member slot and adds it to the row; it is returned so a
    // tooltip can be added.
    const auto action = [this, bar, row](const QString& text, const QString& name,
                                         void (VillageMapFullScreenDialog::*slot)()) {
        auto* button = new QPushButton(text, bar);
        button->setObjectName(name);
        connect(button, &QPushButton::clicked, this, slot);
        row->addWidget(button);
        return button;
    };
    action(QStringLiteral("删除选中"), QStringLiteral("btnWarning"),
           &VillageMapFullScreenDialog::delete_selected)
        ->setToolTip(QStringLiteral("删除选中的元素（选择工具选中后点击）"));
    action(QStringLiteral("上传图片"), QStringLiteral("btnInfo"),
           &VillageMapFullScreenDialog::upload_image);
    action(QStringLiteral("清空全部"), QStringLiteral("btnDanger"),
           &VillageMapFullScreenDialog::clear_all);
    // The stretch pushes the return button to the right end.
    row->addStretch();
    action(QStringLiteral("返回"), QStringLiteral("btnSuccess"),
           &VillageMapFullScreenDialog::finish);
    return bar;
}

void VillageMapFullScreenDialog::show_color() {
    color_button->setStyleSheet(
        QStringLiteral("QPushButton { background-color: %1; border: 1px solid #cbd5e1; }")
            .arg(canvas->current_color.name()));
}

void VillageMapFullScreenDialog::choose_color() {
    const QColor color =
        QColorDialog::getColor(canvas->current_color, this, QStringLiteral("选择颜色"));
    // A cancelled colour dialog returns an invalid colour, and the old one is kept.
    if (!color.isValid()) return;
    canvas->current_color = color;
    show_color();
}

void VillageMapFullScreenDialog::delete_selected() {
    // The button explains an empty selection; the Delete key goes to the canvas directly with no
    // prompt.
    if (canvas->selected().isEmpty()) {
        prompts().information(this, QStringLiteral("提示"),
                              QStringLiteral("请先使用「选择」工具选中要删除的元素"));
        return;
    }
    canvas->delete_selected();
}

void VillageMapFullScreenDialog::upload_image() {
    const QString path =
        prompts().open_file_name(this, QStringLiteral("选择村居图片"), QString(), IMAGE_FILTER);
    if (path.isEmpty()) return;
    const QByteArray png = map_image_png_from_file(path);
    QImage image;
    // An empty result (no image, or too large) and bytes QImage cannot read both end in the
    // warning, with nothing changed.
    if (png.isEmpty() || !image.loadFromData(png)) {
        prompts().warning(this, QStringLiteral("提示"), QStringLiteral("图片加载失败"));
        return;
    }
    // Marks are fractions of the image: they keep their places on the new picture.
    canvas->set_background(image, png);
    // A new image emits no canvas signal, so the change is recorded here.
    m_modified = true;
}

void VillageMapFullScreenDialog::clear_all() {
    // With no marks there is no prompt and no change; the image stays either way.
    if (canvas->annotations().isEmpty()) return;
    if (prompts().ask(this, QStringLiteral("确认清空"),
                      QStringLiteral("确定要清空所有标注和绘制内容吗？此操作不可撤销。"),
                      QMessageBox::Cancel | QMessageBox::Ok,
                      QMessageBox::Cancel) != QMessageBox::Ok)
        return;
    // clear_annotations emits nothing, so the change is recorded here.
    canvas->clear_annotations();
    m_modified = true;
}

void VillageMapFullScreenDialog::finish() {
    // The home map gets the edits whether or not the store below runs or succeeds.
    m_source->set_background(canvas->background(), canvas->background_png());
    m_source->set_annotations(canvas->annotations());
    m_source->current_color = canvas->current_color;
    m_source->pen_width = canvas->pen_width;
    m_source->font_size = canvas->font_size;
    m_source->clear_selection();
    // With keep_unchanged_value, an untouched session writes nothing; otherwise the map is stored,
    // and m_stored is left as it was when the store is skipped.
    if (!m_keep_unchanged || m_modified) {
        m_stored = store_village_map({canvas->background_png(), canvas->annotations()}).ok;
    }
    accept();
}

void VillageMapFullScreenDialog::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Escape:
            // Escape saves and accepts instead of the dialog's usual reject.
            finish();
            return;
        case Qt::Key_Delete:
        case Qt::Key_Backspace:
            // The canvas does nothing on an empty selection.
            canvas->delete_selected();
            return;
        default:
            QDialog::keyPressEvent(event);
    }
}
