#pragma once
// Which register a word of a question names: every module name of the registry and a list of
// everyday aliases ("党员", "低保", "村民") point at the module's table with its ID-number column
// and its name column. Built once per process from the registry; read-only afterwards, so any
// thread may use it.

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

struct ModuleEntry;

namespace assistant {

struct LabelTable {
    QString table;
    QString id_column;    // empty when the register keeps no ID number
    QString name_column;  // empty when the register keeps no person's name
};

class LabelTableMap {
public:
    // The map of this process, built on first use.
    static const LabelTableMap& shared();

    const LabelTable* find(const QString& label) const;
    // Every key (module names and aliases), longest first.
    const QStringList& keys_longest_first() const { return m_keys_longest_first; }
    // The standard label of a text: an alias gives its module name, anything else itself.
    static QString standard_label(const QString& text);
    // The standard labels of every key that occurs in the question, in order of first finding
    // (longest keys first); a key inside a longer key counts too.
    QStringList extract_labels(const QString& question) const;

    // The ID-number and name columns of a registry entry: the last qualifying column wins,
    // except that a column qualifying only as the linked head of household ("关联户主") does not
    // displace a column that holds the person's own name.
    static LabelTable columns_of(const ModuleEntry& entry);

private:
    LabelTableMap();
    QHash<QString, LabelTable> m_map;
    QStringList m_keys_longest_first;
};

}  // namespace assistant
