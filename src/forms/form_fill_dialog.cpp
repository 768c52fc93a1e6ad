/*
 * Builds a fill-in or edit dialog for one custom form and saves the result as one record. The
 * constructor loads the form's fields and, when editing, the stored record, then asks make_input
 * for one widget per field. Each widget is kept with a closure that reads its current value.
 * values() calls those closures in field order, so entry i always belongs to m_fields[i], and
 * save() relies on that pairing to check required fields. save() then merges the entries with the
 * stored record through record_json and either inserts a new row or updates the existing one. Only
 * a successful write is logged and accepts the dialog.
 */
#include "forms/form_fill_dialog.h"

#include "core/clock.h"
#include "core/current_user.h"
#include "core/logs.h"
#include "forms/form_file_strip.h"
#include "ui/prompts.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTimeEdit>
#include <QVBoxLayout>

FormFillDialog::FormFillDialog(qint64 form_id, std::optional<qint64> data_id, QWidget* parent)
    : QDialog(parent), m_form_id(form_id), m_data_id(data_id), m_fields(db_get_fields(form_id)) {
    const auto form = db_get_form(form_id);
    // db_get_form yields no value both for a missing row and for a failed read, and either way the
    // title falls back to a generic form name.
    m_form_name = form ? form->form_name : QStringLiteral("自定义表单");
    const QString& form_name = m_form_name;
    setWindowTitle(data_id ? QStringLiteral("编辑数据") : QStringLiteral("填写表单"));
    resize(720, 680);
    // A DATA_ID whose record cannot be read leaves m_stored empty, so every input starts at its
    // default. save() still updates that id rather than adding a new record.
    if (data_id)
        if (const auto record = db_get_form_data(*data_id))
            m_stored = FormValues::parse(record->data_json);

    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel((data_id ? QStringLiteral("编辑数据 - ") : QStringLiteral("填写 - ")) +
                                   form_name,
                               this);
    heading->setObjectName(QStringLiteral("pageTitle"));
    layout->addWidget(heading);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    auto* body = new QWidget(scroll);
    auto* rows = new QFormLayout(body);
    rows->setLabelAlignment(Qt::AlignRight | Qt::AlignTop);
    rows->setVerticalSpacing(14);
    // m_inputs is appended in the same order as m_fields. input(i), file_strip(i) and values() all
    // depend on that positional match.
    for (const FormField& field : m_fields) {
        // A value under the field's name (the app's records) fills the field like its id.
        const Input input = make_input(field, m_stored.value(field));
        m_inputs << input;
        auto* label = new QLabel(field.field_name + QLatin1Char(' ') +
                                     (field.is_required ? QStringLiteral("*") : QString()),
                                 body);
        // Only the label turns red for a required field; the input itself looks the same as for
        // optional fields.
        if (field.is_required) label->setStyleSheet(QStringLiteral("color: #e74c3c;"));
        rows->addRow(label, input.widget);
    }
    scroll->setWidget(body);
    layout->addWidget(scroll, 1);

    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("保存"), QDialogButtonBox::AcceptRole)
        ->setObjectName(QStringLiteral("btnSuccess"));
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    // Saving is wired to save() rather than to accept(), so the dialog stays open when a required
    // field is empty or the write fails. save() calls accept() itself on success.
    connect(buttons, &QDialogButtonBox::accepted, this, &FormFillDialog::save);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

// Every branch creates a widget without a parent; addRow in the constructor moves it into the
// scroll body. Each closure captures the widget pointer and reads it only when values() runs.
FormFillDialog::Input FormFillDialog::make_input(const FormField& field, const QJsonValue& stored) {
    const QString& type = field.field_type;
    // The object name carries the field id, for example field 7 becomes "field_7", so a widget can
    // be found by its field rather than by its row.
    const QString name = QStringLiteral("field_%1").arg(field.id);
    const QStringList options = parse_options(field.options_json);
    Input input;
    if (type == QLatin1String("textarea")) {
        auto* edit = new QPlainTextEdit(value_text(stored));
        edit->setMinimumHeight(90);
        input = {edit, [edit] { return QJsonValue(edit->toPlainText().trimmed()); }};
    } else if (type == QLatin1String("select")) {
        auto* combo = new QComboBox();
        // The placeholder's data is an empty string, so leaving "请选择" selected saves "", which
        // save() treats as empty for a required field.
        combo->addItem(QStringLiteral("请选择"), QString());
        for (const QString& option : options) combo->addItem(option, option);
        const int at = combo->findData(value_text(stored));
        // A stored value that is no longer among the options, for example after an option was
        // removed, selects the placeholder, so saving clears it.
        combo->setCurrentIndex(value_text(stored).isEmpty() || at < 0 ? 0 : at);
        input = {combo, [combo] { return QJsonValue(combo->currentData().toString()); }};
    } else if (type == QLatin1String("radio")) {
        auto* box = new QWidget();
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(0, 0, 0, 0);
        auto* group = new QButtonGroup(box);
        for (const QString& option : options) {
            auto* button = new QRadioButton(option, box);
            // The stored value must match an option's text exactly. Otherwise no button is checked
            // and the closure yields an empty string.
            button->setChecked(option == value_text(stored));
            group->addButton(button);
            row->addWidget(button);
        }
        row->addStretch();
        // The closure asks the button group for its checked button; with none checked it returns
        // "" rather than dereferencing null.
        input = {box, [group] {
                     QAbstractButton* checked = group->checkedButton();
                     return QJsonValue(checked ? checked->text() : QString());
                 }};
    } else if (type == QLatin1String("checkbox")) {
        auto* box = new QWidget();
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(0, 0, 0, 0);
        const QStringList checked = parse_checkbox_value(stored);
        QList<QCheckBox*> boxes;
        for (const QString& option : options) {
            auto* check = new QCheckBox(option, box);
            check->setChecked(checked.contains(option));
            boxes << check;
            row->addWidget(check);
        }
        row->addStretch();
        // The chosen texts follow option order, not click order. With nothing ticked the value is
        // an empty JSON array.
        input = {box, [boxes] {
                     QJsonArray chosen;
                     for (QCheckBox* check : boxes)
                         if (check->isChecked()) chosen.append(check->text());
                     return QJsonValue(chosen);
                 }};
    } else if (type == QLatin1String("date")) {
        auto* edit = new QDateEdit();
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        const QDate date = parse_date_value(value_text(stored));
        // A missing or unparseable stored date becomes today. As a result a date field always has
        // a date to save and never fails the required check.
        edit->setDate(date.isValid() ? date : now_local().date());
        input = {edit, [edit] { return QJsonValue(edit->date().toString(QStringLiteral("yyyy-MM-dd"))); }};
    } else if (type == QLatin1String("time")) {
        auto* edit = new QTimeEdit();
        edit->setDisplayFormat(QStringLiteral("HH:mm"));
        const QTime time = parse_time_value(value_text(stored));
        // The time falls back to the current time in the same way. The "HH:mm" format drops
        // seconds, so 09:05:30 is saved as "09:05".
        edit->setTime(time.isValid() ? time : now_local().time());
        input = {edit, [edit] { return QJsonValue(edit->time().toString(QStringLiteral("HH:mm"))); }};
    } else if (is_file_type(type)) {
        auto* strip = new FormFileStrip(field, parse_form_file_list(stored));
        // The strip's references are joined with ';', for example
        // "custom_form_files/a.jpg;custom_form_files/b.mp4". A strip with no files saves an empty
        // string.
        input = {strip, [strip] { return QJsonValue(strip->references().join(QLatin1Char(';'))); }};
    } else {
        // Any type not handled above, including plain text, gets a single-line edit whose value is
        // trimmed.
        auto* edit = new QLineEdit(value_text(stored));
        input = {edit, [edit] { return QJsonValue(edit->text().trimmed()); }};
    }
    input.widget->setObjectName(name);
    return input;
}

// The result is null when the field at that position is not a file strip, or when the position is
// out of range, because input() then yields a null widget.
FormFileStrip* FormFillDialog::file_strip(int field) const {
    return qobject_cast<FormFileStrip*>(input(field));
}

QList<QJsonValue> FormFillDialog::values() const {
    QList<QJsonValue> values;
    for (const Input& input : m_inputs) values << input.value();
    return values;
}

void FormFillDialog::save() {
    const QList<QJsonValue> entered = values();
    for (int i = 0; i < m_fields.size(); ++i) {
        const QJsonValue& value = entered.at(i);
        // A whitespace-only string counts as empty. Text inputs already trim, but a select can
        // return an untrimmed option.
        const bool empty = is_empty_value(value) ||
                           (value.isString() && value.toString().trimmed().isEmpty());
        // Validation stops at the first empty required field in field order, and nothing is
        // written.
        if (m_fields.at(i).is_required && empty) {
            prompts().warning(this, QStringLiteral("提示"),
                              QStringLiteral("必填字段「%1」不能为空").arg(m_fields.at(i).field_name));
            return;
        }
    }
    // Keys of the stored record that name no field (values of removed fields, the app's own
    // keys) stay; the fields' values are keyed by id.
    const QString data_json = record_json(m_fields, entered, m_stored);
    // A new record takes the current user as submitter. An update changes only data_json and
    // updated_time, so the original submitter and submit time are kept.
    const bool saved = m_data_id ? db_update_form_data(*m_data_id, data_json)
                                 : db_add_form_data(m_form_id, data_json, CURRENT_USER.get());
    if (!saved) {
        prompts().warning(this, QStringLiteral("错误"), QStringLiteral("数据保存失败"));
        return;
    }
    // The log action and description both depend on whether a record was being edited or newly
    // filled in.
    add_log(CURRENT_USER.get(), m_data_id ? QStringLiteral("编辑") : QStringLiteral("新增"),
            QStringLiteral("%1自定义表单「%2」的数据")
                .arg(m_data_id ? QStringLiteral("编辑") : QStringLiteral("填写"), m_form_name),
            QStringLiteral("自定义表单"));
    prompts().information(this, QStringLiteral("成功"), QStringLiteral("数据保存成功"));
    accept();
}
