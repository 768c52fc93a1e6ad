#pragma once
// The households register: households are derived from the residents before every listing;
// the detail adds the family members, moved-out children and related households of the head.

#include "records/generic_table_page.h"

class HouseholdPage : public GenericTablePage {
    Q_OBJECT

public:
    HouseholdPage(const QString& title, const QList<ModuleColumn>& columns,
                  const QString& table_name, QWidget* parent = nullptr,
                  AppContext* context = nullptr);

public slots:
    void load_data() override;
    void add_record() override;
    void edit_record() override;

protected:
    void build_extra_detail_content(const LabelValues& detail_data, QVBoxLayout* layout) override;

private:
    // After the editor was accepted: the member count of the households with exactly the
    // entered house number, from the residents with exactly that text.
    void apply_member_count(const QString& house_no);
};

// Residents with exactly this house number, and the households with exactly it get that
// count as family_count when it is above 0. Returns the count (-1 on failure, printed).
int set_household_member_count(const QString& house_no);
