/*
 * Edits a single form field: name, a type from the FIELD_TYPES catalogue, the required flag, a
 * sort number, and an options box shown only for choice types. The constructor fills the widgets
 * from the given field, or from a default FormField for a new one. get_field_info writes the
 * widget values onto a copy of that field, so members without a widget, such as the ids, pass
 * through unchanged. Changing the type shows or hides the options and resizes the dialog.
 */
#include "forms/form_field_dialog.h"

#include "core/logs.h"
#include "forms/form_values.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

CustomFormFieldEditDialog::CustomFormFieldEditDialog(const std::optional<FormField>& field_data,
                                                     QWidget* parent)
    : QDialog(parent), m_field(field_data.value_or(FormField())) {
    const QString title = field_data ? QStringLiteral("修改字段") : QStringLiteral("新增字段");
    setWindowTitle(title);
    setMinimumWidth(460);
    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("sectionTitle"));
    layout->addWidget(heading);

    auto* form = new QFormLayout();
    m_name = new QLineEdit(m_field.field_name, this);
    m_name->setObjectName(QStringLiteral("field_name"));
    m_name->setPlaceholderText(QStringLiteral("请输入字段名称"));
    form->addRow(QStringLiteral("字段名称："), m_name);
    m_type = new QComboBox(this);
    m_type->setObjectName(QStringLiteral("field_type"));
    // Each entry shows the type's name and holds its key as item data, which findData and
    // currentData work on.
    for (const FieldType& type : FIELD_TYPES) m_type->addItem(type.name, type.key);
    // A type outside the catalogue (an old video field) starts at the first entry.
    m_type->setCurrentIndex(std::max(0, m_type->findData(m_field.field_type)));
    form->addRow(QStringLiteral("字段类型："), m_type);
    m_required = new QCheckBox(QStringLiteral("必填字段"), this);
    m_required->setObjectName(QStringLiteral("field_required"));
    m_required->setChecked(m_field.is_required);
    form->addRow(QString(), m_required);
    m_sort = new QSpinBox(this);
    m_sort->setObjectName(QStringLiteral("field_sort"));
    m_sort->setRange(0, 9999);
    // Stored sort numbers outside the spin box range are clamped: -5 shows as 0 and 12000 as 9999.
    m_sort->setValue(std::clamp(m_field.sort_order, 0, 9999));
    form->addRow(QStringLiteral("排序："), m_sort);
    layout->addLayout(form);

    m_options_area = new QWidget(this);
    auto* options_layout = new QVBoxLayout(m_options_area);
    options_layout->setContentsMargins(0, 0, 0, 0);
    options_layout->addWidget(new QLabel(QStringLiteral("选项内容："), m_options_area));
    auto* hint = new QLabel(
        QStringLiteral("提示：每行一个选项，或用英文逗号分隔（仅下拉框/单选/多选需要）"), m_options_area);
    hint->setObjectName(QStringLiteral("hintText"));
    hint->setWordWrap(true);
    options_layout->addWidget(hint);
    m_options = new QPlainTextEdit(m_options_area);
    m_options->setObjectName(QStringLiteral("field_options"));
    m_options->setPlaceholderText(
        QStringLiteral("例如：\n选项A\n选项B\n选项C\n\n或：选项A,选项B,选项C"));
    m_options->setPlainText(options_input_text(m_field.options_json));
    m_options->setMinimumHeight(140);
    options_layout->addWidget(m_options);
    layout->addWidget(m_options_area);

    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole)
        ->setObjectName(QStringLiteral("btnSuccess"));
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // The connection is made after the initial setCurrentIndex, so the constructor's own selection
    // never calls type_changed; the options visibility is set once by hand below.
    connect(m_type, &QComboBox::currentIndexChanged, this, &CustomFormFieldEditDialog::type_changed);
    m_options_area->setVisible(is_choice_type(m_type->currentData().toString()));
}

void CustomFormFieldEditDialog::type_changed() {
    const QString type = m_type->currentData().toString();
    debug_log(QStringLiteral("[字段编辑] 类型切换为 %1").arg(type));
    m_options_area->setVisible(is_choice_type(type));
    // adjustSize lets the dialog grow or shrink as the options area shows or hides.
    adjustSize();
}

FormField CustomFormFieldEditDialog::get_field_info() const {
    FormField field = m_field;
    field.field_name = m_name->text().trimmed();
    field.field_type = m_type->currentData().toString();
    field.is_required = m_required->isChecked();
    field.sort_order = m_sort->value();
    // Options are kept only for choice types, so changing a field to another type clears any
    // options it had.
    field.options_json = is_choice_type(field.field_type)
                             ? options_json_of(split_option_input(m_options->toPlainText()))
                             : QString();
    debug_log(QStringLiteral("[字段编辑] 字段: %1, 类型: %2, 必填: %3, 选项: %4, 排序: %5")
                  .arg(field.field_name, field.field_type)
                  .arg(field.is_required ? 1 : 0)
                  .arg(field.options_json)
                  .arg(field.sort_order));
    return field;
}
