/*
 * Builds the security settings tab from a SecurityManager that loads the stored settings when the
 * tab is constructed. It shows two switches preset from the stored flags, then a scrollable column
 * with one check box per permission table, in list order. Each check box carries its table name in
 * the "table" property. save_settings gathers the ticked names from those boxes, passes them with
 * both switches to save_config, and reports the outcome in a prompt.
 */
#include "assistant/security_settings_tab.h"

#include "ui/page_parts.h"
#include "ui/prompts.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

SecuritySettingsTab::SecuritySettingsTab(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("securitySettingsTab"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(12);
    layout->addWidget(text_label(QStringLiteral("安全设置"), QStringLiteral("sectionTitle"), this));
    mask_check = new QCheckBox(QStringLiteral("启用信息脱敏（身份证号、手机号部分隐藏）"), this);
    mask_check->setChecked(m_manager.mask_enabled());
    read_only_check = new QCheckBox(QStringLiteral("只读模式（AI只能查询，不能修改数据）"), this);
    read_only_check->setChecked(m_manager.read_only());
    layout->addWidget(mask_check);
    layout->addWidget(read_only_check);
    layout->addWidget(
        text_label(QStringLiteral("允许AI访问的数据表（不勾选表示禁止访问）："), QString(), this));

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    auto* list = new QWidget(scroll);
    auto* list_layout = new QVBoxLayout(list);
    list_layout->setSpacing(6);
    // Ticked as stored, so that saving again never widens what was narrowed before.
    const QStringList allowed = m_manager.allowed_tables();
    // The label reads "display（table）". The raw name is kept separately in the property, so
    // save_settings never has to parse label text. A stored name that is not in the permission
    // list gets no box, so it is not saved again.
    for (const auto& [table, display] : AI_PERMISSION_TABLES()) {
        auto* check = new QCheckBox(QStringLiteral("%1（%2）").arg(display, table), list);
        check->setProperty("table", table);
        check->setChecked(allowed.contains(table));
        list_layout->addWidget(check);
        table_checks << check;
    }
    // The stretch keeps the boxes packed at the top of the scroll area.
    list_layout->addStretch();
    scroll->setWidget(list);
    // A stretch factor of 1 gives the scroll area all the spare height, leaving the title,
    // switches and save row at their natural size.
    layout->addWidget(scroll, 1);

    save_button = page_button(QStringLiteral("保存"), QStringLiteral("btnSuccess"), this);
    auto* row = new QHBoxLayout;
    row->addWidget(save_button);
    row->addStretch();
    layout->addLayout(row);
    connect(save_button, &QPushButton::clicked, this, &SecuritySettingsTab::save_settings);
}

void SecuritySettingsTab::save_settings() {
    QStringList tables;
    for (QCheckBox* check : table_checks)
        if (check->isChecked()) tables << check->property("table").toString();
    // On failure the manager keeps its previous values, but the boxes still show what the user
    // ticked.
    if (m_manager.save_config(tables, mask_check->isChecked(), read_only_check->isChecked()))
        prompts().information(this, QStringLiteral("成功"), QStringLiteral("安全设置已保存"));
    else
        prompts().critical(this, QStringLiteral("错误"),
                           QStringLiteral("安全设置保存失败，请查看控制台日志"));
}
