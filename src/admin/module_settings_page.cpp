/*
 * Builds one card of check boxes per category from MODULES, ticked from get_enabled_modules() when
 * the page is built, and passes the texts of the ticked boxes to save_module_settings on "保存设置".
 * The buttons "全选", "全不选" and "恢复默认" only change the boxes; nothing is stored until the settings
 * are saved. The boxes list is filled category by category, then in registry order, which is the
 * same order save_module_settings stores. A successful save asks the AppContext to refresh the
 * sidebar.
 */
#include "admin/module_settings_page.h"

#include "admin/module_settings.h"
#include "core/current_user.h"
#include "core/enabled_modules.h"
#include "core/module_registry.h"
#include "ui/app_context.h"
#include "ui/page_parts.h"
#include "ui/prompts.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

ModuleSettingsPage::ModuleSettingsPage(QWidget* parent, AppContext* context)
    : QWidget(parent), m_context(context) {
    setObjectName(QStringLiteral("moduleSettingsPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(page_header(
        QStringLiteral("功能管理"),
        QStringLiteral("勾选需要在左侧菜单显示的功能模块，未勾选的模块将被隐藏"), this));

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(scroll);
    auto* body_layout = new QVBoxLayout(body);
    body_layout->setContentsMargins(24, 20, 24, 20);
    body_layout->setSpacing(16);

    QVBoxLayout* action_layout = nullptr;
    QFrame* actions = card_frame(body, &action_layout);
    action_layout->addWidget(text_label(
        QStringLiteral("勾选后点击【保存设置】生效，隐藏的模块数据不会删除，可随时重新启用"),
        QStringLiteral("hintText"), actions));
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    QPushButton* all = page_button(QStringLiteral("全选"), QStringLiteral("btnDefault"), actions);
    QPushButton* none =
        page_button(QStringLiteral("全不选"), QStringLiteral("btnDefault"), actions);
    QPushButton* defaults =
        page_button(QStringLiteral("恢复默认"), QStringLiteral("btnWarning"), actions);
    QPushButton* save =
        page_button(QStringLiteral("保存设置"), QStringLiteral("btnSuccess"), actions);
    for (QPushButton* button : {all, none, defaults, save}) row->addWidget(button);
    row->addStretch();
    action_layout->addLayout(row);
    body_layout->addWidget(actions);

    // Read once: the boxes are not set again from the stored list after the page is built.
    const QStringList enabled = get_enabled_modules();
    for (const QString& category : module_categories()) {
        // A category with no modules still gets a card, titled with 共0项.
        QList<const ModuleEntry*> members;
        for (const ModuleEntry& module : MODULES)
            if (module.category == category) members << &module;
        QVBoxLayout* card_layout = nullptr;
        QFrame* card = card_frame(body, &card_layout);
        card_layout->addWidget(text_label(category + QStringLiteral("（共") +
                                              QString::number(members.size()) +
                                              QStringLiteral("项）"),
                                          QStringLiteral("sectionTitle"), card));
        auto* grid = new QGridLayout;
        grid->setHorizontalSpacing(24);
        for (int i = 0; i < members.size(); ++i) {
            // The box text is the module name, and save_settings sends it back as such, so it must
            // stay the exact registry name.
            auto* box = new QCheckBox(members.at(i)->name, card);
            box->setChecked(enabled.contains(members.at(i)->name));
            // Three boxes per grid row: index i goes to row i / 3, column i % 3, so the fifth box
            // (i = 4) lands in row 1, column 1.
            grid->addWidget(box, i / 3, i % 3);
            boxes << box;
        }
        // Equal stretch keeps the three columns the same width in every card.
        for (int c = 0; c < 3; ++c) grid->setColumnStretch(c, 1);
        card_layout->addLayout(grid);
        body_layout->addWidget(card);
    }
    body_layout->addStretch();
    scroll->setWidget(body);
    layout->addWidget(scroll, 1);

    connect(all, &QPushButton::clicked, this, &ModuleSettingsPage::select_all);
    connect(none, &QPushButton::clicked, this, &ModuleSettingsPage::select_none);
    connect(defaults, &QPushButton::clicked, this, &ModuleSettingsPage::restore_defaults);
    connect(save, &QPushButton::clicked, this, &ModuleSettingsPage::save_settings);
}

void ModuleSettingsPage::set_all(bool checked) {
    for (QCheckBox* box : boxes) box->setChecked(checked);
}

void ModuleSettingsPage::save_settings() {
    QStringList checked;
    // If every box is unticked, save_module_settings refuses the save, saying that at least one
    // module must stay.
    for (QCheckBox* box : boxes)
        if (box->isChecked()) checked << box->text();
    const UiResult result =
        save_module_settings(checked, m_context ? m_context->session().user : CURRENT_USER.get());
    if (result.ok && m_context) m_context->menu_changed();
    // The result message is shown whether the save succeeded or was refused.
    prompts().show(this, result.message);
}
