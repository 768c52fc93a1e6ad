#pragma once
// Reading a question typed in Chinese without a language model: the intent by keyword scores,
// the person's name, house-number patterns and the small-talk replies.

#include <QString>
#include <functional>

namespace assistant {

// The scores of the nine intents after the cut-offs (certificate or cross query lower the
// person score; a clear greeting silences everything else).
struct IntentScores {
    int chat = 0, certificate = 0, cross_query = 0, household = 0, stats = 0, idcard = 0,
        tag = 0, person = 0, knowledge = 0;
};

// What the scoring needs from the database, asked only when it matters.
struct IntentProbes {
    // A certificate template and a resident are named in the (trimmed) question.
    std::function<bool(const QString& question)> certificate_request;
    // How many register labels the question names.
    std::function<int(const QString& question)> label_count;
};

IntentScores score_intents(const QString& question, const IntentProbes& probes);
// The winning intent: the highest score, ties to the first of certificate, cross_query,
// household, stats, idcard, tag, knowledge, person, chat; "person" when every score is 0.
QString pick_intent(const IntentScores& scores);

// The person's name in a question: the question without the filler words and punctuation, when
// 2 to 4 characters remain; empty otherwise.
QString extract_name(const QString& question);

// The first "…号楼…单元…号" address in the question, as a regular-expression search for
// [汉字或数字]+号楼[汉字或数字]+单元\d+号 would find it, in linear time (the question may be
// long); empty when there is none.
QString find_building_address(const QString& question);

// The small-talk reply to a question at the given hour (0–23).
QString chat_reply(const QString& question, int hour);

// Characters (code points), as the scoring counts them.
int char_count(const QString& text);

}  // namespace assistant
