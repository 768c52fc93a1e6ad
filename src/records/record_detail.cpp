/*
 * Builds the two detail dialogs of a record from label/value pairs. PageDetailDialog shows each
 * pair as a caption beside a line edit. It keeps the edits and their opening texts in the pairs'
 * order and hands the edited texts to the page's on_save callback, returning to read-only only
 * when that succeeds. _show_generic_record_detail loads a record through load_generic_detail and
 * shows its values as selectable, wrapped labels in a modal dialog. From there it can open
 * GenericAddDialog; an accepted edit closes the detail and then calls on_edited. Both dialogs
 * share the heading, separator, window icon and DETAIL_QSS styling.
 */
#include "records/record_detail.h"

#include "core/console.h"
#include "core/logo.h"
#include "records/generic_add_dialog.h"
#include "ui/prompts.h"

#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

namespace {
// Style sheet set on both dialogs. The detailValue rule matches only while readOnly is true, so an
// editable box falls back to the normal line-edit look.
const char* DETAIL_QSS = R"(
QLabel#detailHeading { font-size: 18px; font-weight: bold; color: #1e293b; }
QLabel#detailCaption { color: #64748b; }
QLineEdit#detailValue[readOnly="true"] { border: none; background: transparent; }
)";

// Appends a full-width colon to the label and right-aligns it. The fixed width of 130 makes every
// value start at the same horizontal position in each row.
QLabel* caption_label(const QString& label, QWidget* parent) {
    auto* caption = new QLabel(label + QStringLiteral("："), parent);
    caption->setObjectName(QStringLiteral("detailCaption"));
    caption->setFixedWidth(130);
    caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return caption;
}

}  // namespace

QFrame* make_separator(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// The window icon is left unchanged when main_window_logo_path returns an empty path.
void set_record_dialog_icon(QWidget* dialog) {
    const QString logo = main_window_logo_path();
    if (!logo.isEmpty()) dialog->setWindowIcon(QIcon(logo));
}

PageDetailDialog::PageDetailDialog(const QString& title, const LabelValues& detail_data,
                                   QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("pageDetailDialog"));
    setWindowTitle(title + QStringLiteral(" - 详情查看"));
    set_record_dialog_icon(this);
    setStyleSheet(QString::fromUtf8(DETAIL_QSS));
    resize(620, 640);

    auto* layout = new QVBoxLayout(this);
    auto* head = new QHBoxLayout();
    auto* heading = new QLabel(QStringLiteral("📋 ") + title + QStringLiteral(" 详情"), this);
    heading->setObjectName(QStringLiteral("detailHeading"));
    head->addWidget(heading);
    head->addStretch();
    // While editing, set_editing turns the edit button into a cancel button. The save button stays
    // hidden until then.
    m_edit_btn = new QPushButton(QStringLiteral("✏️ 编辑"), this);
    m_edit_btn->setObjectName(QStringLiteral("btnPlain"));
    m_save_btn = new QPushButton(QStringLiteral("💾 保存"), this);
    m_save_btn->setObjectName(QStringLiteral("btnSuccess"));
    m_save_btn->hide();
    auto* close_btn = new QPushButton(QStringLiteral("✕ 关闭"), this);
    close_btn->setObjectName(QStringLiteral("btnPlain"));
    head->addWidget(m_edit_btn);
    head->addWidget(m_save_btn);
    head->addWidget(close_btn);
    layout->addLayout(head);
    layout->addWidget(make_separator(this));

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(scroll);
    auto* body_layout = new QVBoxLayout(body);
    // content_layout exposes this layout, so sections a page adds land below the field rows and
    // above the stretch.
    m_content = new QVBoxLayout();
    body_layout->addLayout(m_content);
    body_layout->addStretch();  // rows stay at the top; extra sections follow them
    // One row per pair, in the given order. Each edit in m_edits and each text in m_shown gets the
    // same index as its pair, and the texts passed to on_save follow that order.
    for (const auto& [label, value] : detail_data) {
        auto* row = new QHBoxLayout();
        row->addWidget(caption_label(label, body));
        auto* edit = new QLineEdit(value, body);
        edit->setObjectName(QStringLiteral("detailValue"));
        edit->setReadOnly(true);
        edit->setCursorPosition(0);  // the start of a long value stays visible
        row->addWidget(edit, 1);
        m_content->addLayout(row);
        m_edits << edit;
        // Taken from the edit, so it equals what text() returns for an untouched box; shown_texts
        // returns this list.
        m_shown << edit->text();
    }
    scroll->setWidget(body);
    layout->addWidget(scroll, 1);

    connect(m_edit_btn, &QPushButton::clicked, this, &PageDetailDialog::toggle_edit);
    connect(m_save_btn, &QPushButton::clicked, this, &PageDetailDialog::save);
    // Closing rejects the dialog, also in edit mode; on_save is not called.
    connect(close_btn, &QPushButton::clicked, this, &QDialog::reject);
}

// Switches every value box between read-only and editable at once and swaps the buttons. The
// boxes' texts are left as they are in both directions.
void PageDetailDialog::set_editing(bool editing) {
    m_editing = editing;
    for (QLineEdit* edit : m_edits) {
        edit->setReadOnly(!editing);
        // The sheet keys on readOnly; make it look again.
        edit->style()->unpolish(edit);
        edit->style()->polish(edit);
    }
    m_edit_btn->setText(editing ? QStringLiteral("取消") : QStringLiteral("✏️ 编辑"));
    m_save_btn->setVisible(editing);
}

void PageDetailDialog::toggle_edit() {
    set_editing(!m_editing);
}

// Does nothing unless in edit mode with a callback set. On failure the error is shown and the
// dialog stays in edit mode so the user can retry. On success m_shown takes the saved texts and
// the boxes return to read-only.
void PageDetailDialog::save() {
    if (!m_editing || !on_save) return;
    QStringList texts;
    for (QLineEdit* edit : m_edits) texts << edit->text();
    const OpResult result = on_save(texts);
    if (!result.ok) {
        prompts().critical(this, QStringLiteral("保存失败"), result.message);
        return;
    }
    m_shown = texts;  // what is stored now
    prompts().information(this, QStringLiteral("提示"), QStringLiteral("保存成功"));
    set_editing(false);
}

// Load errors other than NotFound go only to the console, so the user sees no dialog.
void helintong::_show_generic_record_detail(const QString& table_name,
                                            const QList<ModuleColumn>& columns, qint64 record_id,
                                            const QString& title, QWidget* parent,
                                            const std::function<void()>& on_edited,
                                            AppContext* context) {
    const DetailValues values = load_generic_detail(table_name, columns, record_id);
    if (values.status == ReadStatus::NotFound) {
        prompts().warning(parent, QStringLiteral("提示"), QStringLiteral("未找到该记录"));
        return;
    }
    if (values.status != ReadStatus::Ok) {
        console_print(QStringLiteral("加载详情失败: ") + values.message);
        return;
    }

    // The dialog lives on the stack and exec() blocks, which keeps the by-reference captures of
    // the edit lambda below valid while it can run.
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("genericRecordDetail"));
    dialog.setWindowTitle(title + QStringLiteral(" - 详情查看"));
    set_record_dialog_icon(&dialog);
    dialog.setStyleSheet(QString::fromUtf8(DETAIL_QSS));
    dialog.resize(560, 560);
    auto* layout = new QVBoxLayout(&dialog);
    auto* head = new QHBoxLayout();
    auto* heading = new QLabel(QStringLiteral("📋 ") + title + QStringLiteral(" 详情"), &dialog);
    heading->setObjectName(QStringLiteral("detailHeading"));
    head->addWidget(heading);
    head->addStretch();
    auto* edit_btn = new QPushButton(QStringLiteral("✏️ 编辑"), &dialog);
    edit_btn->setObjectName(QStringLiteral("btnPlain"));
    auto* close_btn = new QPushButton(QStringLiteral("✕ 关闭"), &dialog);
    close_btn->setObjectName(QStringLiteral("btnPlain"));
    head->addWidget(edit_btn);
    head->addWidget(close_btn);
    layout->addLayout(head);
    layout->addWidget(make_separator(&dialog));

    auto* scroll = new QScrollArea(&dialog);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(scroll);
    auto* rows = new QVBoxLayout(body);
    for (const auto& [label, value] : values.detail_data) {
        auto* row = new QHBoxLayout();
        // Aligned to the top so the caption stays beside the first line of a wrapped value.
        row->addWidget(caption_label(label, body), 0, Qt::AlignTop);
        auto* text = new QLabel(value, body);
        // Plain text, so a stored value is never interpreted as rich-text markup.
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        row->addWidget(text, 1);
        rows->addLayout(row);
    }
    rows->addStretch();
    scroll->setWidget(body);
    layout->addWidget(scroll, 1);

    QObject::connect(close_btn, &QPushButton::clicked, &dialog, &QDialog::reject);
    // The editor starts from values.edit_data, which holds the shown values plus the stored link
    // ids. Cancelling it leaves the detail open. Accepting closes the detail first and then calls
    // on_edited, if set.
    QObject::connect(edit_btn, &QPushButton::clicked, &dialog, [&] {
        GenericAddDialog editor(columns, table_name, record_id, values.edit_data, &dialog,
                                context);
        if (editor.exec() != QDialog::Accepted) return;
        dialog.accept();
        if (on_edited) on_edited();
    });
    dialog.exec();
}
