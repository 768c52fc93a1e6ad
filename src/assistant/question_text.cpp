/*
 * Reads a question with keyword tables instead of a model. score_intents lowercases the trimmed
 * text, sums the weights of the keywords found in each intent's table, adds pattern and probe
 * bonuses and applies cut-offs; pick_intent then takes the highest score. extract_name strips
 * fillers and punctuation to leave a name, and find_building_address scans for a
 * building-unit-number address. chat_reply picks a canned reply by keyword precedence and hour. No
 * state is kept between calls.
 */
#include "assistant/question_text.h"

#include <QStringList>
#include <initializer_list>
#include <utility>

namespace assistant {

namespace {
using Weighted = std::initializer_list<std::pair<const char*, int>>;

// clang-format off
const Weighted CHAT_WORDS = {
    {"你好", 5}, {"您好", 5}, {"hi", 4}, {"hello", 4}, {"在吗", 4}, {"在不在", 4}, {"在么", 4},
    {"哈喽", 4}, {"嗨", 3}, {"喂", 2}, {"早上好", 5}, {"中午好", 5}, {"下午好", 5}, {"晚上好", 5},
    {"晚安", 5}, {"早安", 4}, {"午安", 4}, {"谢谢", 5}, {"感谢", 5}, {"多谢", 4}, {"辛苦了", 4},
    {"辛苦", 3}, {"再见", 5}, {"拜拜", 5}, {"88", 4}, {"下次见", 4}, {"走了", 3}, {"撤了", 3},
    {"你真棒", 5}, {"真厉害", 4}, {"好用", 3}, {"不错", 3}, {"太棒了", 4}, {"厉害", 3},
    {"你是谁", 5}, {"你叫什么", 5}, {"你能做什么", 5}, {"你会什么", 4}, {"介绍一下", 4},
    {"什么是知禾", 5}};
const Weighted CERTIFICATE_WORDS = {
    {"开证明", 8}, {"开具证明", 8}, {"开个证明", 7}, {"开一份证明", 7}, {"帮我开", 6},
    {"给我开", 6}, {"生成证明", 7}, {"办理证明", 6}, {"出证明", 5}, {"开一个", 5}, {"开个", 4},
    {"开具", 6}};
const Weighted CROSS_QUERY_WORDS = {
    {"里面有没有", 7}, {"中的", 6}, {"里的", 6}, {"内的", 6}, {"中有", 5}, {"内有", 5},
    {"里有", 5}, {"同时是", 7}, {"既是", 6}, {"又是", 5}, {"也是", 4}, {"交集", 6}, {"交叉", 5},
    {"哪些人同时", 6}, {"有哪些同时", 6}};
const Weighted HOUSEHOLD_WORDS = {
    {"这一户", 6}, {"他家", 5}, {"她家", 5}, {"家庭情况", 5}, {"户信息", 5}, {"查户", 6},
    {"这户", 4}, {"那户", 4}, {"一户", 3}};
const Weighted STATS_WORDS = {
    {"多少", 6}, {"几个", 5}, {"统计", 7}, {"数量", 5}, {"总数", 6}, {"有多少", 6},
    {"共多少", 6}, {"人数", 4}, {"户数", 4}, {"统计一下", 6}, {"统计下", 5}};
const Weighted IDCARD_WORDS = {{"身份证", 7}, {"证件", 5}, {"身份证号", 6}, {"身份证照片", 6}};
const Weighted TAG_WORDS = {{"是不是", 4}, {"是否", 4}, {"有没有", 3}, {"身份", 3}, {"标签", 4}};
const std::initializer_list<const char*> PERSON_WORDS = {
    "查一下", "查询", "看看", "查看", "了解一下", "想了解"};
const std::initializer_list<const char*> QUESTION_WORDS = {
    "什么", "怎么", "如何", "为什么", "为何", "哪里", "哪个", "哪些", "怎样", "咋样", "多少", "几",
    "是否", "是不是", "能不能", "可以吗", "请问", "帮我", "告诉我", "介绍一下", "解释一下"};
const std::initializer_list<const char*> POLICY_WORDS = {
    "政策", "制度", "流程", "规定", "办法", "标准", "条件", "要求", "申请", "办理", "补贴", "补助",
    "报销", "审批", "审核", "公示", "名单", "通知", "公告", "文件", "条例", "细则", "规范", "章程"};
const std::initializer_list<const char*> CERTIFICATE_ACTIONS = {
    "开", "给", "帮", "生成", "办理", "出", "做"};

// Removed from a question, one word after the other in this order, to leave the name.
const std::initializer_list<const char*> NAME_FILLERS = {
    "查一下", "查询", "查看", "看看", "的信息", "的资料", "的情况", "及家庭成员", "和家庭成员",
    "家庭成员", "的家庭", "是谁", "是哪个", "一下", "帮我", "请问", "想了解", "想知道", "了解一下",
    "身份证", "照片", "是不是", "是否", "有没有", "身份", "标签", "多少", "几个", "统计", "数量",
    "总数", "有多少", "共多少", "这一户", "他家", "她家", "家庭情况", "户信息", "查户", "的", "了",
    "呢", "吗", "啊", "吧"};
// clang-format on
const QString NAME_PUNCTUATION = QStringLiteral("，。！？、；：（）【】《》—…·\"");

bool has(const QString& text, const char* word) { return text.contains(QString::fromUtf8(word)); }

// Each listed word counts once however often it occurs, and overlapping words stack: 有多少 matches
// both 多少 (6) and 有多少 (6), for 12.
int weigh(const QString& text, const Weighted& words) {
    int score = 0;
    for (const auto& [word, weight] : words)
        if (has(text, word)) score += weight;
    return score;
}

bool has_any(const QString& text, std::initializer_list<const char*> words) {
    for (const char* word : words)
        if (has(text, word)) return true;
    return false;
}

int count_present(const QString& text, std::initializer_list<const char*> words) {
    int count = 0;
    for (const char* word : words)
        if (has(text, word)) ++count;
    return count;
}

// Only the basic CJK block 0x4E00–0x9FA5 counts. Characters from the extension blocks do not.
bool is_cjk(char32_t c) { return c >= 0x4E00 && c <= 0x9FA5; }

// The whole text is 2 to 4 characters of the common CJK range.
bool is_short_cjk_name(const QString& text) {
    // toUcs4 turns a surrogate pair into one code point, so a character outside the BMP counts
    // once toward the limit of 2 to 4.
    const QList<uint> chars = text.toUcs4();
    if (chars.size() < 2 || chars.size() > 4) return false;
    for (uint c : chars)
        if (!is_cjk(c)) return false;
    return true;
}

// A number followed by 号, 单元 or 室 (what \d+号楼|\d+单元|\d+室|\d+号 finds).
bool has_numbered_unit(const QString& text) {
    // The loop stops one short of the end because each test reads the next character. In 3号楼2单元,
    // 3号 is caught by the one-character test and 2单元 by the two-character test.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (!text.at(i).isDigit()) continue;
        const QChar next = text.at(i + 1);
        if (next == QChar(u'号') || next == QChar(u'室')) return true;
        if (next == QChar(u'单') && i + 2 < text.size() && text.at(i + 2) == QChar(u'元'))
            return true;
    }
    return false;
}

QString lines(std::initializer_list<const char*> parts) {
    QStringList out;
    for (const char* part : parts) out << QString::fromUtf8(part);
    return out.join(QLatin1Char('\n'));
}

// 5–11 is morning, 12–13 is noon and 14–17 is afternoon. Every other hour, 0–4 included, is
// evening.
QString greeting_of_hour(int hour) {
    if (hour >= 5 && hour < 12) return QStringLiteral("早上好");
    if (hour >= 12 && hour < 14) return QStringLiteral("中午好");
    if (hour >= 14 && hour < 18) return QStringLiteral("下午好");
    return QStringLiteral("晚上好");
}

// 👨‍👩‍👧 and 🏷️ are written as code points: the joiners and the variation selector are part of
// the text and invisible in an editor.
const char FAMILY_EMOJI[] = "\U0001F468\u200D\U0001F469\u200D\U0001F467";
const char LABEL_EMOJI[] = "\U0001F3F7\uFE0F";

QString introduction(int hour) {
    return greeting_of_hour(hour) + QStringLiteral("！我是知禾，你的禾邻通AI智能体 😊\n") +
           lines({"", "我可以帮你：", "📋 查询村民信息（输入姓名即可）"}) + QLatin1Char('\n') +
           QString::fromUtf8(FAMILY_EMOJI) + QStringLiteral(" 查看家庭成员和户信息\n") +
           QString::fromUtf8(LABEL_EMOJI) +
           QStringLiteral(" 多标签交叉查询（如'党员里的残疾人'）\n") +
           lines({"📊 数据统计（如'有多少低保户'）", "📎 上传Excel/Word智能导入数据",
                  "📝 开具证明（说'给XX开居住证明'）", "", "有什么可以帮你的？"});
}

QString self_introduction() {
    return lines({"我是知禾，你的禾邻通AI智能体 🤖", "", "我完全离线运行，数据不外传，可以帮你：",
                  "📋 查询村民信息和家庭成员", "🏠 查看居户档案"}) +
           QLatin1Char('\n') + QString::fromUtf8(LABEL_EMOJI) +
           QStringLiteral(" 多标签交叉查询（党员+残疾人等）\n") +
           lines({"📊 数据统计分析", "📎 上传Excel智能导入数据", "📝 自动开具证明",
                  "💾 导出查询结果", "", "试试输入村民姓名，或者问我'党员里有没有残疾人'吧！"});
}
}  // namespace

// A valid surrogate pair counts once, and a lone surrogate counts as one: 张😊 has size 3 but counts
// 2.
int char_count(const QString& text) {
    int count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        ++count;
    }
    return count;
}

IntentScores score_intents(const QString& question, const IntentProbes& probes) {
    // Lowercasing lets hi and hello match. The certificate probe below gets the trimmed question
    // in its original case instead.
    const QString t = question.trimmed().toLower();
    IntentScores s;
    // Empty text returns all zeros, which pick_intent reads as person.
    if (t.isEmpty()) return s;
    s.chat = weigh(t, CHAT_WORDS);

    s.certificate = weigh(t, CERTIFICATE_WORDS);
    // Any single action character together with 证明 adds 6, so 开证明 reaches 8 + 6 = 14 before the
    // probe runs.
    if (has(t, "证明") && has_any(t, CERTIFICATE_ACTIONS)) s.certificate += 6;
    // A probe left empty in IntentProbes is skipped. A detected template plus resident adds 10.
    if (probes.certificate_request && probes.certificate_request(question.trimmed()))
        s.certificate += 10;

    s.cross_query = weigh(t, CROSS_QUERY_WORDS);
    // The label probe runs only after a cross-query word has scored, so most questions never reach
    // the database. For 党员里的残疾人, 里的 gives 6, and 8 more when both labels are known, for 14.
    if (s.cross_query > 0 && probes.label_count && probes.label_count(t) >= 2) s.cross_query += 8;

    s.household = weigh(t, HOUSEHOLD_WORDS);
    // The +8 needs a digit directly before 号, 室 or 单元, and also 楼, 单元 or 室 somewhere in the text:
    // 3号楼2单元 qualifies.
    if (has_numbered_unit(t) && (has(t, "楼") || has(t, "单元") || has(t, "室"))) s.household += 8;

    s.stats = weigh(t, STATS_WORDS);
    s.idcard = weigh(t, IDCARD_WORDS);
    s.tag = weigh(t, TAG_WORDS);

    // A bare name like 张三 scores 5 here and 3 below because no other listed intent scored, 8 in
    // all. Knowledge stays 0 for a two-character text.
    const bool short_name = is_short_cjk_name(t);
    if (short_name) s.person += 5;
    if (has_any(t, PERSON_WORDS)) s.person += 2;
    // The sum includes chat but not knowledge, so a policy question still gives person its 3.
    if (s.chat + s.certificate + s.cross_query + s.household + s.stats + s.idcard + s.tag == 0)
        s.person += 3;

    // Each distinct question word adds 2 and each policy word adds 3. 多少 scores here as well as in
    // the statistics table.
    s.knowledge = 2 * count_present(t, QUESTION_WORDS) + 3 * count_present(t, POLICY_WORDS);
    if (char_count(t) > 6 && !short_name) s.knowledge += 1;

    // A strong certificate or cross-query score takes 5 off person, floored at 0. Both cuts can
    // apply.
    if (s.certificate >= 8) s.person = std::max(0, s.person - 5);
    if (s.cross_query >= 8) s.person = std::max(0, s.person - 5);
    // A chat score of 5 or more zeroes every other intent; the braces follow the field order, with
    // chat first. 你好张三 is therefore answered as chat.
    if (s.chat >= 5)
        s = IntentScores{s.chat, 0, 0, 0, 0, 0, 0, 0, 0};
    return s;
}

QString pick_intent(const IntentScores& s) {
    // The array order is the tie-break: the strict > keeps the earlier entry, so a tag score of 4
    // beats a knowledge score of 4. All zeros leave person.
    const std::pair<const char*, int> ranked[] = {
        {"certificate", s.certificate}, {"cross_query", s.cross_query}, {"household", s.household},
        {"stats", s.stats},             {"idcard", s.idcard},           {"tag", s.tag},
        {"knowledge", s.knowledge},     {"person", s.person},           {"chat", s.chat}};
    const char* best = "person";
    int best_score = 0;
    for (const auto& [intent, score] : ranked)
        if (score > best_score) {
            best = intent;
            best_score = score;
        }
    return QString::fromLatin1(best);
}

// Fillers are removed in table order, every occurrence of each, so longer phrases go before 的.
// 查一下张三的信息 loses 查一下, then 的信息, leaving 张三, which has two characters and is returned.
QString extract_name(const QString& question) {
    QString text = question.trimmed();
    for (const char* filler : NAME_FILLERS) text.remove(QString::fromUtf8(filler));
    text = text.trimmed();
    // Punctuation is removed anywhere in the text, not only at the ends, and the length is counted
    // in code points.
    text.removeIf([](QChar c) { return NAME_PUNCTUATION.contains(c); });
    text = text.trimmed();
    const int length = char_count(text);
    return length >= 2 && length <= 4 ? text : QString();
}

QString find_building_address(const QString& question) {
    // A run is a maximal stretch of digits and basic CJK characters. Any other character, such as
    // a space, ends it.
    const auto in_class = [](QChar c) { return c.isDigit() || is_cjk(c.unicode()); };
    const qsizetype n = question.size();
    qsizetype start = 0;
    while (start < n) {
        if (!in_class(question.at(start))) {
            ++start;
            continue;
        }
        qsizetype end = start;
        while (end < n && in_class(question.at(end))) ++end;
        // Inside one run of [汉字或数字]: the match starts at the run's start; the greedy parts
        // make it end after the last "单元<digits>号" that has a "号楼" at least one character
        // after the start and at least one character before it.
        const QStringView run = QStringView(question).mid(start, end - start);
        // The search starts at 1 because the part before 号楼 needs at least one character.
        const qsizetype first_building = run.indexOf(u"号楼", 1);
        // Walking the 单元 positions from the last one backwards finds the longest, greedy match
        // first. The loop ends at the start of the run or at a 单元 that comes too early.
        for (qsizetype unit = run.lastIndexOf(u"单元"); first_building >= 0 && unit >= 0;
             unit = unit == 0 ? -1 : run.lastIndexOf(u"单元", unit - 1)) {
            // A 单元 fewer than three characters after 号 lacks the one character needed between 号楼
            // and 单元. Every earlier 单元 is closer still, hence the break.
            if (unit < first_building + 3) break;
            qsizetype digits = unit + 2;
            while (digits < run.size() && run.at(digits).isDigit()) ++digits;
            // Traced on 阳光小区3号楼2单元501号: 号楼 is at 5 and 单元 at 8 = 5 + 3. The digits 501 run up to
            // 13, where 号 follows, so the run up to index 13 is returned.
            if (digits > unit + 2 && digits < run.size() && run.at(digits) == QChar(u'号'))
                return run.left(digits + 1).toString();
        }
        start = end;
    }
    return QString();
}

QString chat_reply(const QString& question, int hour) {
    const QString t = question.trimmed().toLower();
    // The checks run in this order and the first hit wins. The single character 早 sends any text
    // containing it to the morning reply.
    if (has_any(t, {"早上好", "早安", "早"}))
        return QStringLiteral("早上好呀！\u2600\uFE0F 现在是%1点，新的一天开始了~ "
                              "有什么村务问题需要我帮忙吗？你可以试试输入村民姓名查询信息，"
                              "或者问我'党员里有没有残疾人'。")
            .arg(hour);
    if (has_any(t, {"中午好", "午安"}))
        return QStringLiteral("中午好！\U0001F324\uFE0F 忙碌了一上午，记得休息一下哦~ "
                              "有什么需要帮忙的随时告诉我！");
    // Any 晚 gets an evening reply, and 晚安 picks the goodnight one.
    if (has(t, "晚"))
        return has(t, "晚安") ? QStringLiteral("晚安！🌙 好好休息，有需要明天再找我哦~")
                              : QStringLiteral("晚上好！🌙 辛苦了一天，有什么村务问题需要我帮忙吗？");
    // A greeting gets the full introduction, opened by the hour's greeting: at hour 13 it starts
    // with 中午好！
    if (has_any(t, {"你好", "您好", "hi", "hello", "哈喽", "嗨", "在吗", "在不在", "在么", "喂"}))
        return introduction(hour);
    if (has_any(t, {"谢谢", "感谢", "多谢", "辛苦了", "辛苦", "thanks", "thank you"}))
        return QStringLiteral("不客气！能帮到你我很开心~ 😊 还有其他问题吗？随时可以问我哦！");
    if (has_any(t, {"再见", "拜拜", "88", "下次见", "走了", "撤了", "byebye", "bye"}))
        return QStringLiteral("再见！👋 有需要随时找我哦~ 祝你工作顺利！");
    if (has_any(t, {"你真棒", "真厉害", "好用", "不错", "太棒了", "厉害", "赞", "牛", "优秀"}))
        return QStringLiteral("谢谢你的夸奖！🥰 我会继续努力的~ 有什么其他功能需要我帮忙吗？");
    // 你是 on its own also reaches the self-introduction.
    if (has_any(t, {"你是谁", "你叫什么", "你能做什么", "你会什么", "介绍一下", "你是", "什么是知禾"}))
        return self_introduction();
    // This is the fallback for anything the lists above miss.
    return QStringLiteral("我在听呢~ 😊 有什么村务问题需要我帮忙吗？你可以输入村民姓名查询信息，"
                          "或者问我'有多少低保户'进行统计查询。");
}

}  // namespace assistant
