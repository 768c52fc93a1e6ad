/*
 * Builds the certificate usage guide from a fixed list of titled sections. Each section is shown
 * as a card of numbered hint lines inside a scroll area, and a single accept button closes the
 * dialog. The section list is rebuilt each time the constructor runs, and the dialog keeps no
 * state beyond its widgets.
 */
#include "certificates/cert_guide_dialog.h"

#include "ui/page_parts.h"

#include <QDialogButtonBox>
#include <QFrame>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
// One card of the guide: a raw UTF-8 title literal and its hint lines, numbered from 1 when shown.
struct GuideSection {
    const char* title;
    QStringList hints;
};

// The six sections in display order. Titles stay char literals and are converted with
// QString::fromUtf8 in the constructor.
QList<GuideSection> sections() {
    return {
        {"一、导入Word模板",
         {"点击「下载模板示例」，把标准证明模板保存到电脑上。",
          "用 Word 或 WPS 打开模板，按本单位的格式修改文字。",
          "保存时请保持 .docx 格式（不要另存为 .doc 或 PDF）。",
          "点击「上传模板」选择修改好的文件，并为模板起一个名称。"}},
        {"二、模板变量的使用方法",
         {"在需要填写的位置写上两对花括号包住的变量名，例如 {{姓名}}、{{身份证号}}。",
          "变量名可以用中文。",
          "花括号内不要加空格，花括号请用英文半角。",
          "同一个变量可以出现多次，开具时都会填入同一个值。",
          "上传模板时系统自动识别全部变量，并显示识别到的数量。"}},
        {"三、搜索居民并自动填充",
         {"在开具窗口输入居民姓名，点击「搜索居民」。",
          "找到多位居民时，从列表中选择要开具的那一位。",
          "姓名、身份证号、性别、出生日期、电话、住址等变量会自动填入。",
          "其余变量（如开具单位）请手动填写，自动填入的内容也可以修改。"}},
        {"四、预览和打印证明",
         {"点击「生成证明」后，证明文件会用 Word 打开。",
          "在 Word 中检查内容，然后打印或另存为 PDF。",
          "生成的文件保存在证明输出文件夹中，可以随时再次打开。"}},
        {"五、开具记录的查看和管理",
         {"点击「开具记录」查看已开具的证明，最新的在前。",
          "可按姓名、身份证号或证明类型搜索记录。",
          "点击「打开」重新打开证明文件，点击「详情」查看填写的内容。",
          "开具记录不能删除，删除模板也不影响已开具的记录。"}},
        {"六、注意事项",
         {"只支持 .docx 格式的 Word 模板，文件不超过 10MB。",
          "变量必须使用两对花括号，例如 {{姓名}}。",
          "模板版式尽量简单，不要把变量放在文本框、图表或页眉页脚中。",
          "建议把开具单位和日期也写成变量，例如 {{开具单位}}、{{日期}}。",
          "第一次使用时建议从示例模板开始修改。"}},
    };
}
}  // namespace

CertGuideDialog::CertGuideDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("certGuideDialog"));
    setWindowTitle(QStringLiteral("开具证明 - 使用说明"));
    resize(620, 640);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text_label(QStringLiteral("开具证明 使用说明"), QStringLiteral("pageTitle"), this));
    // The cards sit in a resizable, frameless scroll area, so the last section can still be
    // reached when the dialog is smaller than its content.
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    auto* cards = new QVBoxLayout(content);
    for (const GuideSection& section : sections()) {
        // card_frame hands back the card's inner layout through this pointer; the title and hints
        // are added there, parented to the frame.
        QVBoxLayout* card = nullptr;
        QFrame* frame = card_frame(content, &card);
        card->addWidget(text_label(QString::fromUtf8(section.title), QStringLiteral("sectionTitle"), frame));
        // Numbering restarts for each card, and the pre-increment makes the first hint read "1.".
        int number = 0;
        for (const QString& hint : section.hints)
            card->addWidget(text_label(QStringLiteral("%1. %2").arg(++number).arg(hint),
                                       QStringLiteral("hintText"), frame));
        cards->addWidget(frame);
    }
    // The stretch keeps the cards packed at the top when the dialog is taller than their content.
    cards->addStretch();
    scroll->setWidget(content);
    // Stretch factor 1 gives the scroll area all spare height, so the button row keeps its natural
    // height at the bottom.
    layout->addWidget(scroll, 1);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("我知道了"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btnSuccess"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
}
