// Pictures of the page "开具证明", the issue dialog filled from a resident, the template editor,
// the record list with a record's details and the guide, for a visual check. Run under xvfb-run
// with an output folder: `xvfb-run -a build/bench/cert_shots /tmp/shots`. Throw-away data and
// program folders.
#include "certificates/cert_files.h"
#include "certificates/cert_guide_dialog.h"
#include "certificates/cert_issue.h"
#include "certificates/cert_issue_dialog.h"
#include "certificates/cert_records_dialog.h"
#include "certificates/cert_template_actions.h"
#include "certificates/cert_template_dialog.h"
#include "certificates/cert_values.h"
#include "certificates/certificate_page.h"
#include "core/clock.h"
#include "core/database.h"
#include "core/paths.h"
#include "core/schema.h"

#include "shots.h"

#include <QLineEdit>

// Seeds one resident and two templates, then saves pictures of the certificate page, an issue
// dialog filled from that resident, the template editor, the record list, one record's details and
// the guide.
int main(int argc, char** argv) {
    ShotsSession session(argc, argv, ShotTexts::QtTranslated);
    const QString& out = session.out;
    // The subfolder is created and set as the program folder override before init_db runs, so the
    // program folder points into the throw-away session folder.
    QDir().mkpath(session.data_dir() + QStringLiteral("/program"));
    set_app_dir_override(session.data_dir() + QStringLiteral("/program"));
    init_db();
    {
        auto conn = open_db();
        conn->exec(QStringLiteral(
            "INSERT INTO resident (name, idcard, gender, birth_date, phone, house_no, relation, "
            "family_count, grid_worker) VALUES ('王秀英', '330102196805123426', '女', '1968-05-12', "
            "'13805710234', '幸福路12号', '户主', '4', '李建国')"));
    }
    const TemplateCopy sample = copy_template_file(ensure_sample_template().path, false);
    add_template_from_copy(sample, QStringLiteral("居住证明"), QStringLiteral("admin"));
    // Both templates are copies of the same sample file, so they carry the same fields under
    // different names.
    const TemplateCopy second = copy_template_file(ensure_sample_template().path, false);
    add_template_from_copy(second, QStringLiteral("家庭成员关系证明"), QStringLiteral("admin"));

    CertificatePage page;
    page.resize(1100, 700);
    save_shot(&page, out, QStringLiteral("cert_page"), AfterShot::Hide);

    auto conn = open_db();
    // Takes the last template in the list, as list_cert_templates returns it.
    const CertTemplate tmpl = list_cert_templates(*conn).last();
    CertIssueDialog issue(tmpl);
    const CertResident resident = find_cert_residents(*conn, QStringLiteral("王秀英")).first();
    issue.search_edit()->setText(resident.name);
    // Each template field is filled from the resident, using today's date where a value needs one.
    // Fields with no input box are skipped by the null check.
    for (const QString& variable : tmpl.fields)
        if (QLineEdit* edit = issue.input(variable))
            edit->setText(resident_value_for(variable, resident, now_local().date()));
    // The issuing unit is set by hand after the loop, overwriting whatever the loop wrote into
    // that box.
    issue.input(QStringLiteral("开具单位"))->setText(QStringLiteral("禾丰村村民委员会"));
    save_shot(&issue, out, QStringLiteral("cert_issue_dialog"), AfterShot::Hide);

    CertTemplateDialog edit(tmpl);
    save_shot(&edit, out, QStringLiteral("cert_template_dialog"), AfterShot::Hide);

    CertValues values;
    // Here input(variable) is dereferenced without a null check, so every template field must have
    // an input box. The filled issue dialog is what supplies these values.
    for (const QString& variable : tmpl.fields)
        values << qMakePair(variable, issue.input(variable)->text());
    issue_certificate(tmpl, values, QStringLiteral("admin"));
    // A second certificate with only the issuing unit set gives the record list two rows.
    issue_certificate(tmpl, {{QStringLiteral("开具单位"), QStringLiteral("禾丰村")}}, QStringLiteral("admin"));
    CertRecordsDialog records;
    save_shot(&records, out, QStringLiteral("cert_records"), AfterShot::Hide);
    // Shows the details of the last record in the list that list_cert_records returns.
    CertRecordDetailDialog details(list_cert_records(*conn, QString()).last());
    save_shot(&details, out, QStringLiteral("cert_record_details"), AfterShot::Hide);

    CertGuideDialog guide;
    save_shot(&guide, out, QStringLiteral("cert_guide"), AfterShot::Hide);
    return 0;
}
