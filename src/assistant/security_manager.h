#pragma once
// The assistant's security settings in ai_security_config: whether ID numbers and phone numbers
// are masked in the chat, whether the assistant is read-only, and which registers it may read;
// and the masking itself, applied per value as the chat shows it.

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// The registers offered for the permission setting, table → display name, in their order.
const QList<QPair<QString, QString>>& AI_PERMISSION_TABLES();
QStringList ai_permission_table_names();

// A stored switch: off for "0", "false", "no" and "off" in any letter case, on for anything
// else, a missing row or a read error (masking is the safe side). The settings page and the
// chat read it alike.
bool security_flag_value(const QString& stored);

class SecurityManager {
public:
    // An empty path means DB_NAME() at construction. Loads the settings.
    explicit SecurityManager(const QString& db_path = QString());

    void load_config();
    // Writes the three keys and reloads; on failure false and the previous values stay. Every
    // table of the permission list ticked is stored as empty text, meaning every table.
    bool save_config(const QStringList& allowed_tables, bool mask_enabled, bool read_only);

    bool mask_enabled() const { return m_mask_enabled; }
    bool read_only() const { return m_read_only; }
    // Every table of the permission list when the stored list is empty or absent.
    const QStringList& allowed_tables() const { return m_allowed_tables; }

private:
    QString m_db_path;
    bool m_mask_enabled = true;
    bool m_read_only = true;
    QStringList m_allowed_tables;
};

// mask_enabled as stored now, read for every value shown (the settings page's switch takes
// effect at once). An empty path means DB_NAME().
bool masking_enabled_now(const QString& db_path = QString());

// The first 6 characters, "****" and the last 4 of an ID number of at least 10 characters;
// the first 3, "****" and the last 4 of a phone number of at least 7; shorter values unchanged.
QString mask_idcard(const QString& idcard);
QString mask_phone(const QString& phone);
// The value as the chat shows it: masked when masking is on now.
QString shown_idcard(const QString& idcard, const QString& db_path = QString());
QString shown_phone(const QString& phone, const QString& db_path = QString());
