// Pictures of the page "知禾智库", one per tab, for a visual check. Run under xvfb-run with an
// output folder: `xvfb-run -a build/bench/assistant_page_shots /tmp/shots`. Throw-away data folder.
#include "assistant/assistant_admin_page.h"
#include "assistant/conversation_log_tab.h"
#include "assistant/knowledge_base.h"
#include "assistant/knowledge_docs_tab.h"
#include "core/database.h"
#include "core/schema.h"

#include "shots.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

// Writes a short policy text into the session's data folder, imports it into the knowledge base
// and adds two chat history rows. It then opens the assistant's admin page and saves one picture
// per tab.
int main(int argc, char** argv) {
    ShotsSession session(argc, argv, ShotTexts::QtTranslated);
    const QString& out = session.out;
    init_db();

    const QString policy = session.data_dir() + QStringLiteral("/高龄津贴发放办法.txt");
    QFile file(policy);
    file.open(QIODevice::WriteOnly);
    file.write(
        "第二条 发放对象：具有本县户籍、年满80周岁及以上的老年人。\n\n"
        "第三条 津贴标准：80至89周岁的老人每人每月100元；90至99周岁的老人每人每月200元；"
        "100周岁及以上的老人每人每月500元。\n\n"
        "第五条 发放方式：高龄津贴按季度发放，打入老人本人的社会保障卡账户。");
    // The file is closed before the import so that what was written is flushed to disk.
    file.close();
    KnowledgeBase().import_document(policy);
    {
        auto conn = open_db();
        conn->exec(
            QStringLiteral("INSERT INTO chat_history (session_id, user_message, ai_message, "
                           "created_at) VALUES ('default', '80岁老人每月能领多少高龄补贴', "
                           "'📖 根据知识库中的「高龄津贴发放办法.txt」，为您找到以下信息："
                           "第三条 津贴标准：80至89周岁的老人每人每月100元', "
                           "'2026-12-14 09:30:12'), ('default', '有多少低保户', "
                           "'低保户：共 128 户', '2026-12-14 09:31:40')"));
    }

    AssistantAdminPage page;
    page.resize(1100, 760);
    // The question asks about the allowance amounts listed in the policy text, which gives the
    // search something to find. The search and the history load both run before any picture, so
    // those tabs show results.
    page.knowledge_tab->search_edit->setText(QStringLiteral("80岁老人每月能领多少高龄补贴"));
    page.knowledge_tab->search_button->click();
    page.conversation_tab->load_history();
    const QStringList names = {
        QStringLiteral("assistant_usage"), QStringLiteral("assistant_knowledge"),
        QStringLiteral("assistant_security"), QStringLiteral("assistant_conversations"),
        QStringLiteral("assistant_template_fill")};
    // Picture names are matched to tabs by index, so the list's order must follow the tab order.
    for (int i = 0; i < names.size(); ++i) {
        page.tabs->setCurrentIndex(i);
        save_shot(&page, out, names.at(i));
    }
    return 0;
}
