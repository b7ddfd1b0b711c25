// refinement/RegressionCheck.cpp
#include "refinement/RegressionCheck.h"

#include <algorithm>
#include <cctype>
#include <sstream>

#include "bridge/DavuEngine.h"
#include "refinement/WorkerTranslations.h"

// Tracks every correction the loop has reached: its latest translations, its result, and the rule
// IDs its trees used, with indexes from rule ID and from upper-cased source word back to
// correction numbers. Enter records a correction when it is reached. AfterRefinement uses the rule
// changes and those indexes to pick which corrections to translate again in worker processes,
// reclassifies them, and reports the ones that went from fixed or improved to still wrong.
// Corrections whose trees named no rule are kept in their own set and join every retranslation.
// Word keys use the engine's upper-casing when it supplies one, and byte-wise upper-casing
// otherwise.
RegressionCheck::RegressionCheck(DavuEngine& engine, int workers)
    : m_Engine(engine), m_nWorkers(workers), m_Upper(engine.UpperCasing()) {}

std::string RegressionCheck::Key(const std::string& word) const {
  return m_Upper ? m_Upper(word) : ByteUpperCase(word);
}

void RegressionCheck::RulesOfTrace(const std::string& trace, std::set<std::string>& ids) {
  for (size_t i = 0; i < trace.size(); ++i) {
    if (trace[i] != '(') continue;
    // A label follows the parenthesis directly: a category, a comma and the
    // rule number, then ":" and a source position on a leaf. A parenthesis
    // inside a quoted word is followed by no such label, or by one that
    // names a rule all the same, which only widens the check.
    size_t end = i + 1;
    // The label ends at a blank, at either parenthesis, or at a quote.
    while (end < trace.size() && trace[end] != ' ' && trace[end] != '(' && trace[end] != ')' &&
           trace[end] != '\'')
      ++end;
    const std::string label = trace.substr(i + 1, end - i - 1);
    const size_t comma = label.find(',');
    // A label with no comma, or with the comma first, names no rule: "(foo" and "(,3" give
    // nothing.
    if (comma == std::string::npos || comma == 0) continue;
    // The colon is searched only after the comma, so "(DET,1:1" yields the number "1".
    const size_t colon = label.find(':', comma);
    const std::string number =
        label.substr(comma + 1, colon == std::string::npos ? std::string::npos : colon - comma - 1);
    // An empty or non-digit number is skipped: "(NP," and "(NP,x3" give nothing.
    if (number.empty() ||
        !std::all_of(number.begin(), number.end(),
                     [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }))
      continue;
    // The braces give keys in the same "{NP,3}" form as RuleChange::id, so changes can be looked
    // up in m_ByRule.
    ids.insert("{" + label.substr(0, comma) + "," + number + "}");
  }
}

int RegressionCheck::Classify(const Correction& c,
                              const std::vector<std::string>& translations) const {
  // Both targets are normalised by the engine and then compared exactly: with CTL and TL both
  // among the translations the result is kImproved, with CTL alone kFixed, and without CTL
  // kStillWrong whatever TL does.
  const std::string CTLS = m_Engine.NormaliseSentence(c.CTL);
  const std::string TLS = m_Engine.NormaliseSentence(c.TL);
  bool ctl = false, tl = false;
  for (const std::string& t : translations) {
    ctl = ctl || t == CTLS;
    tl = tl || t == TLS;
  }
  if (!ctl) return kStillWrong;
  return tl ? kImproved : kFixed;
}

void RegressionCheck::Update(int n, const std::vector<std::string>& translations,
                             const std::vector<std::string>& traces) {
  Correction& c = m_Corrections[n];
  // First n is removed from the sets of the rules it used before, and emptied sets are erased, so
  // m_ByRule lists only rules that some correction still uses.
  for (const std::string& id : c.usedRules) {
    auto it = m_ByRule.find(id);
    if (it == m_ByRule.end()) continue;
    it->second.erase(n);
    if (it->second.empty()) m_ByRule.erase(it);
  }
  std::set<std::string> ids;
  for (const std::string& trace : traces) RulesOfTrace(trace, ids);
  c.usedRules.assign(ids.begin(), ids.end());
  for (const std::string& id : c.usedRules) m_ByRule[id].insert(n);
  // Without rule IDs in its trees (or without a translation) nothing tells
  // which refinements reach it.
  c.traced = !c.usedRules.empty();
  // Untraced corrections are kept apart because no rule change can be matched against them.
  if (c.traced)
    m_Untraced.erase(n);
  else
    m_Untraced.insert(n);
  c.translations = translations;
}

bool RegressionCheck::SetResult(Correction& c, int result) {
  c.result = result;
  // Any good result sets wasGood and clears regressed, so a correction that recovers can regress
  // again later.
  if (result != kStillWrong) {
    c.wasGood = true;
    c.regressed = false;
    return false;
  }
  // A regression is reported once: the first still-wrong result after a good one returns true, a
  // repeat returns false, and a correction that was never good never regresses.
  if (!c.wasGood || c.regressed) return false;
  c.regressed = true;
  return true;
}

void RegressionCheck::Enter(int n, const std::string& log, const std::string& SL,
                            const std::string& TL, const std::string& CTL,
                            const std::vector<std::string>& translations,
                            const std::vector<std::string>& traces) {
  // Entering a number again keeps its first place in m_vOrder.
  if (m_Corrections.count(n) == 0) m_vOrder.push_back(n);
  Correction& c = m_Corrections[n];
  c.log = log;
  c.SL = SL;
  c.TL = TL;
  c.CTL = CTL;
  std::istringstream words(SL);
  for (std::string w; words >> w;) m_ByWord[Key(w)].insert(n);
  Update(n, translations, traces);
  SetResult(c, Classify(c, translations));
}

RegressionCheck::Outcome RegressionCheck::AfterRefinement(
    int current, int check, const std::vector<std::string>& translations,
    const std::vector<std::string>& traces, const std::vector<RuleChange>& changes) {
  Outcome outcome;
  // The retranslation set starts with every untraced correction.
  std::set<int> touched = m_Untraced;
  for (const RuleChange& change : changes) {
    // An added rule is matched through the rule it was copied from, since no translation has used
    // the new copy yet; a change with an empty ID matches no rule.
    const std::string& rule = change.kind == RuleChange::Added ? change.parentId : change.id;
    if (!rule.empty()) {
      auto it = m_ByRule.find(rule);
      if (it != m_ByRule.end()) touched.insert(it->second.begin(), it->second.end());
    }
    // Source-word matches come only from lexical changes.
    if (!change.lexical) continue;
    for (const std::string& w : change.sourceWords) {
      auto it = m_ByWord.find(Key(w));
      if (it != m_ByWord.end()) touched.insert(it->second.begin(), it->second.end());
    }
  }
  // The refined correction itself was just tested in this process.
  touched.erase(current);
  // Corrections that share a source sentence share its translation: each
  // distinct sentence is translated once.
  std::vector<int> again;
  std::vector<size_t> sentenceOf;
  std::vector<std::string> sentences;
  std::unordered_map<std::string, size_t> sentenceIndex;
  for (int n : touched) {
    auto it = m_Corrections.find(n);
    if (it == m_Corrections.end()) continue;
    again.push_back(n);
    // Corrections 4 and 7 sharing one SL give a single entry in sentences and sentenceOf values
    // {0, 0}, so that sentence is translated once for both.
    const auto [at, added] = sentenceIndex.emplace(it->second.SL, sentences.size());
    if (added) sentences.push_back(it->second.SL);
    sentenceOf.push_back(at->second);
  }

  auto it = m_Corrections.find(current);
  // The current correction takes the tested result only when check is 0 to 2; any other value,
  // meaning no test was made, leaves it as it was.
  if (it != m_Corrections.end() && check >= kStillWrong && check <= kFixed) {
    Update(current, translations, traces);
    if (SetResult(it->second, check)) outcome.newlyRegressed.push_back(current);
  }

  const std::vector<WorkerTranslation> results =
      TranslateInWorkers(m_Engine, sentences, m_nWorkers);
  outcome.translated = static_cast<int>(again.size());
  for (size_t i = 0; i < again.size(); ++i) {
    const WorkerTranslation& result = results[sentenceOf[i]];
    // A lost result keeps the correction's earlier translations and result; it still counts in
    // translated.
    if (!result.done) {
      ++outcome.lost;
      continue;
    }
    Update(again[i], result.translations, result.traces);
    Correction& c = m_Corrections[again[i]];
    if (SetResult(c, Classify(c, result.translations)))
      outcome.newlyRegressed.push_back(again[i]);
  }
  // Sorting is needed because current may have been pushed ahead of lower numbers.
  std::sort(outcome.newlyRegressed.begin(), outcome.newlyRegressed.end());
  outcome.counts = Count();
  return outcome;
}

const RegressionCheck::Correction* RegressionCheck::Get(int n) const {
  auto it = m_Corrections.find(n);
  return it == m_Corrections.end() ? nullptr : &it->second;
}

RegressionCheck::Counts RegressionCheck::Count() const {
  Counts counts;
  // Corrections are counted in entry order; regressed is tested first, so a regressed correction
  // is never also counted as still wrong.
  for (int n : m_vOrder) {
    const Correction& c = m_Corrections.at(n);
    if (c.regressed)
      ++counts.regressed;
    else if (c.result == kFixed)
      ++counts.fixed;
    else if (c.result == kImproved)
      ++counts.improved;
    else
      ++counts.stillWrong;
  }
  return counts;
}
