/*
 * Puts a floating avatar on the main window. Each click opens a modal chat window whose page jumps
 * and resident openings are passed on to the navigator.
 */
#include "assistant/chat_entry.h"

#include "assistant/chat_dialog.h"
#include "assistant/floating_avatar.h"
#include "core/app_context.h"

FloatingAvatar* attach_chat_avatar(QWidget* window, Navigator& navigator) {
    auto* avatar = new FloatingAvatar(window);
    Navigator* jumps = &navigator;
    QObject::connect(avatar, &FloatingAvatar::clicked, window, [window, jumps] {
        // A new window each time; it is gone once closed.
        ChatDialog dialog(window);
        QObject::connect(&dialog, &ChatDialog::jump_to_page, window,
                         [jumps](const QString& page, const QString& keyword) {
                             jumps->open(page, keyword);
                         });
        QObject::connect(&dialog, &ChatDialog::open_resident_detail, window,
                         [jumps](const QVariant& id) { jumps->open_resident(id); });
        // exec() blocks until the window closes, so the stack-held dialog and its connections end
        // with this click.
        dialog.exec();
    });
    avatar->show();
    return avatar;
}
