/*
 * Builds two administrator pages. PlatformSettingsPage holds a system-name card and a LogoCard,
 * and LogoSettingsPage holds only a LogoCard; both sit in the same scrolling frame with a title
 * and a hint. Button clicks pass the edited name or the chosen file to save_system_name,
 * reset_system_name, set_logo_file or reset_logo, which store it and return a UiResult whose
 * message is always shown. Only on success is the AppContext, when there is one, told through
 * system_name_changed or logo_changed, and the logo preview redrawn from the stored path.
 */
#include "admin/platform_settings_page.h"

#include "admin/platform_settings.h"
#include "core/config_store.h"
#include "core/current_user.h"
#include "core/logo.h"
#include "ui/app_context.h"
#include "ui/page_parts.h"
#include "ui/prompts.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
// The user written into log rows is the session's user when the page has a context, and the global
// CURRENT_USER otherwise, so a page built without a context still logs a name.
QString op_user_of(const AppContext* context) {
    return context ? context->session().user : CURRENT_USER.get();
}

// A page of a title, a hint and cards in a scroll area.
QVBoxLayout* scrolling_page(QWidget* page, const QString& title, const QString& hint) {
    // The outer layout has no margins so the scroll area fills the page, and the body inside
    // carries the margins and spacing. The body's layout is returned so callers append cards below
    // the title and hint, and all of them scroll together.
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(page);
    // With a resizable widget the body stretches to the viewport width, so cards widen with the
    // window instead of keeping their size hint.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(scroll);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(16);
    layout->addWidget(text_label(title, QStringLiteral("pageTitle"), body));
    layout->addWidget(text_label(hint, QStringLiteral("hintText"), body));
    scroll->setWidget(body);
    outer->addWidget(scroll);
    return layout;
}
}  // namespace

LogoCard::LogoCard(QWidget* parent, AppContext* context) : QFrame(parent), m_context(context) {
    setObjectName(QStringLiteral("card"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 18, 24, 18);
    layout->setSpacing(10);
    layout->addWidget(text_label(QStringLiteral("Logo图标"), QStringLiteral("sectionTitle"), this));
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("当前图标："), this));
    preview = new QLabel(this);
    preview->setObjectName(QStringLiteral("logoPreview"));
    // The preview stays at 56x56, and show_current_logo scales the image to 48, which leaves room
    // inside the border.
    preview->setFixedSize(56, 56);
    preview->setAlignment(Qt::AlignCenter);
    preview->setStyleSheet(
        QStringLiteral("QLabel#logoPreview { border: 1px solid #e2e8f0; border-radius: 6px; "
                       "background: #f8fafc; color: #94a3b8; }"));
    row->addWidget(preview);
    row->addStretch();
    layout->addLayout(row);
    layout->addWidget(text_label(QStringLiteral("支持ICO/PNG/JPG格式，建议正方形256x256像素。"
                                                "设置后左上角logo和窗口图标同步生效。"),
                                 QStringLiteral("hintText"), this));
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    QPushButton* choose =
        page_button(QStringLiteral("选择logo图片"), QStringLiteral("btnDefault"), this);
    QPushButton* reset =
        page_button(QStringLiteral("恢复默认logo"), QStringLiteral("btnDefault"), this);
    buttons->addWidget(choose);
    buttons->addWidget(reset);
    buttons->addStretch();
    layout->addLayout(buttons);
    connect(choose, &QPushButton::clicked, this, &LogoCard::choose_logo);
    connect(reset, &QPushButton::clicked, this, &LogoCard::restore_default_logo);
    show_current_logo();
}

void LogoCard::show_current_logo() {
    // A null image means there is no configured path, or the file is missing or unreadable; the
    // label then shows the text "默认" instead of a picture.
    const QImage image = read_logo_image(get_global_logo_path());
    if (image.isNull()) {
        preview->setPixmap(QPixmap());
        preview->setText(QStringLiteral("默认"));
        return;
    }
    preview->setText(QString());
    preview->setPixmap(QPixmap::fromImage(fit_logo(image, 48)));
}

void LogoCard::choose_logo() {
    const QString file =
        prompts().open_file_name(this, QStringLiteral("选择logo图标"), QString(),
                                 QStringLiteral("图片文件 (*.png *.jpg *.jpeg *.bmp *.ico)"));
    // An empty name means the file dialog was cancelled, so nothing changes and no message is
    // shown.
    if (file.isEmpty()) return;
    // set_logo_file checks and copies the file synchronously on the GUI thread, so a wait cursor
    // is shown meanwhile. It is restored before the result message, so the prompt does not appear
    // under a busy cursor.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const UiResult result = set_logo_file(file, op_user_of(m_context));
    QApplication::restoreOverrideCursor();
    // The preview is redrawn from the newly stored path before the rest of the window is notified.
    if (result.ok) {
        show_current_logo();
        if (m_context) m_context->logo_changed();
    }
    // The message is shown on success and on failure alike.
    prompts().show(this, result.message);
}

void LogoCard::restore_default_logo() {
    // After reset_logo forgets app_icon_path, the preview is redrawn from whatever
    // get_global_logo_path now returns.
    const UiResult result = reset_logo();
    if (result.ok) {
        show_current_logo();
        if (m_context) m_context->logo_changed();
    }
    prompts().show(this, result.message);
}

PlatformSettingsPage::PlatformSettingsPage(QWidget* parent, AppContext* context)
    : QWidget(parent), m_context(context) {
    setObjectName(QStringLiteral("platformSettingsPage"));
    QVBoxLayout* layout = scrolling_page(this, QStringLiteral("平台设置"),
                                         QStringLiteral("自定义系统名称和logo图标，全局生效"));
    QVBoxLayout* name_layout = nullptr;
    QFrame* name_card = card_frame(this, &name_layout);
    name_layout->addWidget(
        text_label(QStringLiteral("系统名称"), QStringLiteral("sectionTitle"), name_card));
    auto* name_row = new QHBoxLayout;
    name_row->addWidget(new QLabel(QStringLiteral("名称："), name_card));
    // DEFAULT_SYS_NAME serves both as get_config's fallback and as the value when the optional is
    // empty. The value is read once, at construction, and later changes made elsewhere are not
    // reloaded.
    name_edit = new QLineEdit(
        get_config(QStringLiteral("sys_name"), DEFAULT_SYS_NAME).value_or(DEFAULT_SYS_NAME),
        name_card);
    name_edit->setObjectName(QStringLiteral("sys_name_edit"));
    name_edit->setMaxLength(40);
    name_row->addWidget(name_edit, 1);
    name_layout->addLayout(name_row);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    QPushButton* save =
        page_button(QStringLiteral("保存名称"), QStringLiteral("btnDefault"), name_card);
    QPushButton* reset =
        page_button(QStringLiteral("恢复默认"), QStringLiteral("btnDefault"), name_card);
    buttons->addWidget(save);
    buttons->addWidget(reset);
    buttons->addStretch();
    name_layout->addLayout(buttons);
    layout->addWidget(name_card);
    logo_card = new LogoCard(this, context);
    layout->addWidget(logo_card);
    layout->addStretch();
    connect(save, &QPushButton::clicked, this, &PlatformSettingsPage::save_name);
    connect(reset, &QPushButton::clicked, this, &PlatformSettingsPage::restore_default_name);
}

void PlatformSettingsPage::save_name() {
    // The untrimmed text is passed because save_system_name does the trimming. The context
    // receives the trimmed text, matching what was stored, while the edit box keeps whatever
    // spaces were typed.
    const UiResult result = save_system_name(name_edit->text(), op_user_of(m_context));
    if (result.ok && m_context) m_context->system_name_changed(name_edit->text().trimmed());
    prompts().show(this, result.message);
}

void PlatformSettingsPage::restore_default_name() {
    // The field is reset before storing, so it shows the default even if reset_system_name fails.
    name_edit->setText(DEFAULT_SYS_NAME);
    const UiResult result = reset_system_name();
    if (result.ok && m_context) m_context->system_name_changed(DEFAULT_SYS_NAME);
    prompts().show(this, result.message);
}

// Unlike the platform page, this page does not keep the context; it only hands it to its LogoCard.
LogoSettingsPage::LogoSettingsPage(QWidget* parent, AppContext* context) : QWidget(parent) {
    setObjectName(QStringLiteral("logoSettingsPage"));
    QVBoxLayout* layout = scrolling_page(this, QStringLiteral("logo设置"),
                                         QStringLiteral("自定义左上角logo图标和窗口图标"));
    logo_card = new LogoCard(this, context);
    layout->addWidget(logo_card);
    layout->addStretch();
}
