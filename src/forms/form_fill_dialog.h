#pragma once
// Filling in a form, or editing one record: one input per field, by type.
#include "forms/form_store.h"
#include "forms/form_values.h"

#include <QDialog>
#include <QJsonValue>
#include <functional>
#include <optional>

class FormFileStrip;

class FormFillDialog : public QDialog {
    Q_OBJECT

public:
    // A new record without DATA_ID. Accepted after a successful save.
    FormFillDialog(qint64 form_id, std::optional<qint64> data_id = std::nullopt,
                   QWidget* parent = nullptr);

    const QList<FormField>& fields() const { return m_fields; }
    // The input of a field by its position (tests and pictures find widgets through it).
    QWidget* input(int field) const { return m_inputs.value(field).widget; }
    FormFileStrip* file_strip(int field) const;
    // The value each input gives now, by field.
    QList<QJsonValue> values() const;

    void save();

private:
    struct Input {
        QWidget* widget = nullptr;
        std::function<QJsonValue()> value;
    };
    Input make_input(const FormField& field, const QJsonValue& stored);

    qint64 m_form_id;
    std::optional<qint64> m_data_id;
    QString m_form_name;
    QList<FormField> m_fields;
    FormValues m_stored;
    QList<Input> m_inputs;
};
