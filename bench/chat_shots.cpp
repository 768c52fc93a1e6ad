// Pictures of the assistant for a visual check: the main window with the floating avatar, the
// chat's welcome, a person answer (tags, family, moved-out child, relation, both sides of the
// ID card) and a cross-query answer. Run under xvfb-run with an output folder:
// `xvfb-run -a build/bench/chat_shots /tmp/shots`. Throw-away data folder.
#include "assistant/chat_dialog.h"
#include "assistant/floating_avatar.h"
#include "core/database.h"
#include "core/schema.h"
#include "residents/id_card_photos.h"
#include "shell/main_win.h"

#include "shots.h"

#include <QImage>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>

namespace {
// A card-like picture with its side written on it.
QString card_picture(const QString& folder, const QString& side, const QColor& colour) {
    // 856 × 540 pixels matches the 85.6 × 54 mm shape of an ID-1 card. The side's name is drawn in
    // white, centred, in 64-pixel type.
    QImage image(856, 540, QImage::Format_RGB32);
    image.fill(colour);
    QPainter painter(&image);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(64);
    painter.setFont(font);
    painter.drawText(image.rect(), Qt::AlignCenter, side);
    // Painting is ended before the save, so the file holds the finished drawing.
    painter.end();
    // The file is named after the side, so the front and back calls write two separate files into
    // the same folder.
    const QString path = folder + QStringLiteral("/") + side + QStringLiteral(".png");
    image.save(path, "PNG");
    return path;
}

// Six residents, four of them in one household, with registers chosen so one person shows several
// tags. Three people are both party members and disabled, which is what the cross query asks for.
// A moved-out child and a family relation are linked to household 1.
void make_village(const QString& folder) {
    init_db();
    open_db()->exec_script(QStringLiteral(
        "INSERT INTO resident (id, name, idcard, gender, birth_date, phone, house_no, relation, "
        "family_count, grid_worker) VALUES "
        "(1, '王建华', '420102195403128816', '男', '1954-03', '13807165521', '东湾村3组12号', '户主', '4', '刘桂兰'),"
        "(2, '陈秀英', '420102195608094427', '女', '1956-08', '13971032258', '东湾村3组12号', '配偶', '4', '刘桂兰'),"
        "(3, '王小军', '420102198211301234', '男', '1982-11', '15527418890', '东湾村3组12号', '子', '4', '刘桂兰'),"
        "(4, '王梓涵', '420102201505200021', '女', '2015-05', '', '东湾村3组12号', '孙女', '4', '刘桂兰'),"
        "(5, '李德福', '420102194912017713', '男', '1949-12', '13545127733', '东湾村1组3号', '户主', '2', '刘桂兰'),"
        "(6, '赵春梅', '420102195102026642', '女', '1951-02', '13098765432', '东湾村2组8号', '户主', '1', '刘桂兰');"
        "INSERT INTO household (head_name, family_count, house_no, phone, address) VALUES "
        "('王建华', '4', '东湾村3组12号', '13807165521', '湖北省武汉市东湾村3组12号');"
        "INSERT INTO party_member (name, idcard) VALUES ('王建华', '420102195403128816'), "
        "('李德福', '420102194912017713'), ('赵春梅', '420102195102026642');"
        "INSERT INTO disabled (name, idcard) VALUES ('王建华', '420102195403128816'), "
        "('李德福', '420102194912017713'), ('赵春梅', '420102195102026642');"
        "INSERT INTO elderly (name, idcard) VALUES ('王建华', '420102195403128816'), "
        "('李德福', '420102194912017713');"
        "INSERT INTO low_income (name, idcard) VALUES ('李德福', '420102194912017713');"
        "INSERT INTO veteran (name, idcard) VALUES ('王建华', '420102195403128816');"
        "INSERT INTO moved_out_children (household_id, name, gender, phone, current_address, relation) "
        "VALUES ('1', '王小燕', '女', '18607198812', '武汉市洪山区珞喻路88号', '女');"
        "INSERT INTO family_relations (household_id_1, household_name_1, household_id_2, "
        "household_name_2, relation_type, description) VALUES "
        "('1', '王建华', '5', '李德福', '亲戚', '陈秀英的表兄');"));
    // Both photos go to resident 1, the person the chat asks about, so the person answer can show
    // both sides of the card.
    save_id_card_photo(1, IdCardSide::Front, card_picture(folder, QStringLiteral("正面"), QColor(30, 90, 168)));
    save_id_card_photo(1, IdCardSide::Back, card_picture(folder, QStringLiteral("反面"), QColor(13, 148, 136)));
}

// Puts the question in the input box and sends it, then waits up to 30 seconds for pending() to
// reach zero. A timeout only warns, so the picture is still taken. The extra 200 ms lets the
// dialog settle before the shot.
void ask(ChatDialog& dialog, const QString& question) {
    dialog.input->setPlainText(question);
    dialog.send_message();
    if (!QTest::qWaitFor([&] { return dialog.pending() == 0; }, 30000))
        qWarning("no answer to %s", qPrintable(question));
    QTest::qWait(200);
}

// The dialog tall enough to hold the whole last answer, scrolled to its start.
void shoot_answer(ChatDialog& dialog, const QString& out, const QString& name) {
    // The 200 ms wait lets the resize take effect before the answer's position is read. The scroll
    // value leaves 90 pixels of what comes before the answer in view.
    dialog.resize(580, 1500);
    QTest::qWait(200);
    QWidget* answer = dialog.message_rows().last();
    dialog.scroll->verticalScrollBar()->setValue(answer->y() - 90);
    save_shot(&dialog, out, name);
    // A second picture at ordinary window height is saved under the same name with the suffix
    // _window. The answer's position is read again after this resize.
    dialog.resize(580, 720);
    QTest::qWait(100);
    dialog.scroll->verticalScrollBar()->setValue(answer->y() - 90);
    save_shot(&dialog, out, name + QStringLiteral("_window"));
}
}  // namespace

// Takes the main window and floating avatar pictures first, then the welcome, person and
// cross-query chat pictures, each in its own dialog.
int main(int argc, char** argv) {
    ShotsSession session(argc, argv, ShotTexts::QtTranslated);
    const QString& out = session.out;
    make_village(session.data_dir());

    {
        // The window sits in its own block, so it is destroyed before the chat dialogs open. It
        // lives on the stack, which is why delete-on-close is switched off.
        MainWin window(QStringLiteral("admin"), QStringLiteral("admin"), QVariant(), 1);
        window.setAttribute(Qt::WA_DeleteOnClose, false);
        window.resize(1280, 800);
        save_shot(&window, out, QStringLiteral("main_window_avatar"));
        // If the window has no avatar child, only the window picture is saved. Otherwise the
        // avatar's grab is scaled to 144 × 144 before it is saved.
        if (auto* avatar = window.findChild<FloatingAvatar*>())
            avatar->grab().scaled(144, 144).save(out + QStringLiteral("/floating_avatar.png"));
        window.hide();
    }

    // Nothing is asked in this dialog. The 300 ms wait gives it time to show its opening content.
    ChatDialog welcome;
    QTest::qWait(300);
    save_shot(&welcome, out, QStringLiteral("chat_welcome"), AfterShot::Hide);

    // Each question gets a fresh dialog, so answers do not pile up in one conversation.
    ChatDialog person;
    person.show();
    ask(person, QStringLiteral("王建华"));
    shoot_answer(person, out, QStringLiteral("chat_person_answer"));
    person.hide();

    ChatDialog cross;
    cross.show();
    ask(cross, QStringLiteral("党员里的残疾人"));
    shoot_answer(cross, out, QStringLiteral("chat_cross_query"));
    return 0;
}
