#include "assistant/assistant_usage_tab.h"

#include "ui/page_parts.h"

#include <QFrame>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
// One card of the query-kinds section: the card's heading and a line of example questions, both
// UTF-8 literals.
struct QueryKind {
    const char* title;
    const char* description;
};

const QueryKind QUERY_KINDS[] = {
    {"👤 查人", "输入人名即可查询，如：张三、查一下张三、张三的信息、张三及家庭成员"},
    {"🏠 查户", "输入门牌号或户主姓名查询整户信息，如：7号楼1单元802、查一下这一户"},
    {"📊 查统计", "输入统计关键词，如：有多少党员、低保户有多少、统计一下、一组有多少人"},
    {"🏷️ 查标签",
     "查询某人的身份标签，如：张三是不是党员、李四有哪些身份、王五是不是低保户"},
    {"🪪 查身份证", "查询某人的身份证号和照片，如：张三的身份证、查一下李四的身份证照片"},
};

const char* const RESULT_BULLETS[] = {
    "个人信息卡片：姓名、身份证号（脱敏）、性别、出生年月、联系电话（脱敏）、门牌号、与户主关系、"
    "家庭人数、网格员",
    "家庭成员列表：同户所有成员的姓名、与户主关系、身份证号、联系电话",
    "身份标签：该人在其他模块的身份（党员、低保户、残疾人、退役军人、学生等），彩色标签展示",
    "身份证照片：如有上传正反面照片，显示缩略图；没有则提示'未查询到身份证照片'",
    "查看更多详情：点击按钮可跳转到居民信息或居户档案页面，自动搜索定位",
};

const char* const SAFETY_BULLETS[] = {
    "完全离线运行，不调用任何外部API，数据不外传",
    "所有查询均为只读，不会修改数据库中的任何数据",
    "身份证号和手机号在展示时自动脱敏（前6后4 / 前3后4）",
    "可在'安全设置'标签页配置AI可访问的数据范围",
};

// Adds one "• "-prefixed label per entry. The caller passes count, taken from std::size of the
// same array, so it never runs past the table.
void add_bullets(QVBoxLayout* layout, QWidget* parent, const char* const* bullets, int count) {
    for (int i = 0; i < count; ++i)
        layout->addWidget(
            text_label(QStringLiteral("• ") + QString::fromUtf8(bullets[i]), QString(), parent));
}
}  // namespace

QWidget* create_usage_tab(QWidget* parent) {
    auto* scroll = new QScrollArea(parent);
    // Resizable, so the content widget follows the viewport's width and long labels wrap rather
    // than scroll sideways.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(10);
    layout->addWidget(text_label(QStringLiteral("🤖 知禾智能体 · 使用说明"),
                                 QStringLiteral("pageTitle"), content));
    layout->addWidget(text_label(
        QStringLiteral("知禾是完全离线运行的本地智能体，基于本地数据库查询算法实现，不调用任何外部"
                       "API，数据不外传。查询速度毫秒级，结果100%准确。"),
        QString(), content));
    layout->addWidget(
        text_label(QStringLiteral("📋 支持的查询类型"), QStringLiteral("sectionTitle"), content));
    // One framed card per table entry; card_frame hands back the card's inner layout through
    // card_layout, so the title and description go inside the frame rather than into the page
    // column.
    for (const QueryKind& kind : QUERY_KINDS) {
        QVBoxLayout* card_layout = nullptr;
        QFrame* frame = card_frame(content, &card_layout);
        card_layout->addWidget(
            text_label(QString::fromUtf8(kind.title), QStringLiteral("statGroupTitle"), frame));
        card_layout->addWidget(text_label(QString::fromUtf8(kind.description), QString(), frame));
        layout->addWidget(frame);
    }
    layout->addWidget(
        text_label(QStringLiteral("📄 查询结果展示"), QStringLiteral("sectionTitle"), content));
    add_bullets(layout, content, RESULT_BULLETS, int(std::size(RESULT_BULLETS)));
    layout->addWidget(
        text_label(QStringLiteral("🔒 数据安全"), QStringLiteral("sectionTitle"), content));
    add_bullets(layout, content, SAFETY_BULLETS, int(std::size(SAFETY_BULLETS)));
    // Keeps the sections packed at the top when the window is taller than the content.
    layout->addStretch();
    scroll->setWidget(content);
    return scroll;
}
