// rules/KalRuleCollection.cpp
#include "rules/KalRuleCollection.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fstream>
#include <iostream>

#include "rules/KalRuleUtils.h"

// Only the highest number per category is kept; a category outside the table is ignored.
void KalRuleIDManager::DeclareUsingRuleID(POS_TYPE pos, int n) {
  if (pos < 0 || pos >= NUM_POS_TYPE) return;
  if (n > m_viMaxIDs[pos]) m_viMaxIDs[pos] = n;
}

int KalRuleIDManager::CreateNewRuleID(POS_TYPE pos) {
  // Returns one past the highest number declared: after 5 and 3 it gives 6, then 7. It gives -1
  // for a category outside the table, or once INT_MAX is reached, so the count never overflows.
  if (pos < 0 || pos >= NUM_POS_TYPE || m_viMaxIDs[pos] == INT_MAX) return -1;
  return ++m_viMaxIDs[pos];
}

// ---- RuleParser

namespace {

using Scan = RuleParser::Scan;

struct LineScan {
  std::string code;  // the line without its comments
  int opens = 0;     // parentheses outside words, literals and comments
  int closes = 0;
  size_t comment = std::string::npos;  // where a ';' comment begins
};

// `state` carries over from line to line, so a double-quoted word, a quoted literal or a #| |#
// block left open at a line end continues on the next line. Words and literals are copied into
// code as they are. A block comment becomes one blank, and a ';' in code ends the line.
LineScan ScanLine(const std::string& line, Scan& state) {
  LineScan out;
  size_t i = 0;
  const size_t n = line.size();
  while (i < n) {
    switch (state) {
      case Scan::Word: {
        size_t j = i;
        while (j < n && line[j] != '"') j += (line[j] == '\\' && j + 1 < n) ? 2 : 1;
        if (j < n) {
          state = Scan::Code;
          ++j;
        }
        out.code.append(line, i, std::min(j, n) - i);
        i = j;
        break;
      }
      case Scan::Literal: {
        size_t j = line.find('\'', i);
        if (j == std::string::npos) {
          out.code.append(line, i, std::string::npos);
          i = n;
        } else {
          out.code.append(line, i, j + 1 - i);
          i = j + 1;
          state = Scan::Code;
        }
        break;
      }
      case Scan::Block: {
        size_t j = line.find("|#", i);
        if (j == std::string::npos) {
          i = n;
        } else {
          state = Scan::Code;
          out.code += ' ';
          i = j + 2;
        }
        break;
      }
      case Scan::Code: {
        char c = line[i];
        if (c == '"') {
          state = Scan::Word;
          out.code += c;
          ++i;
        } else if (c == '\'' && KalRuleUtils::SkipOpaque(line, i) != i) {
          state = Scan::Literal;
          out.code += c;
          ++i;
        } else if (c == ';') {
          out.comment = i;
          i = n;
        } else if (c == '#' && i + 1 < n && line[i + 1] == '|') {
          state = Scan::Block;
          i += 2;
        } else {
          if (c == '(') ++out.opens;
          if (c == ')') ++out.closes;
          out.code += c;
          ++i;
        }
        break;
      }
    }
  }
  return out;
}

// Keywords are matched only in all lower case or all upper case.
bool IsDirectiveKeyword(const std::string& word) {
  return word == "topnode" || word == "TOPNODE" || word == "openclass" || word == "OPENCLASS";
}

}  // namespace

RuleParser::RuleParser(const std::string& fileName) {
  std::ifstream file(fileName, std::ios::binary);
  if (!file) return;
  char buffer[1 << 16];
  // The loop also takes the last short chunk: read fails there, but gcount still counts what it
  // got.
  while (file.read(buffer, sizeof buffer) || file.gcount() > 0)
    m_Text.append(buffer, static_cast<size_t>(file.gcount()));
  // A directory opens but cannot be read.
  m_fOpen = !file.bad();
  if (!m_fOpen) m_Text.clear();
}

// The next line without its line end (LF, CR LF or CR).
bool RuleParser::NextLine(std::string& line) {
  if (m_Pos >= m_Text.size()) return false;
  size_t end = m_Text.find_first_of("\r\n", m_Pos);
  if (end == std::string::npos) {
    line.assign(m_Text, m_Pos, std::string::npos);
    m_Pos = m_Text.size();
    return true;
  }
  line.assign(m_Text, m_Pos, end - m_Pos);
  // "\r\n" counts as one line end. "a\r\nb" gives "a" then "b", while "a\n\rb" gives "a", an empty
  // line, then "b".
  m_Pos = end + (m_Text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  return true;
}

std::string RuleParser::FirstNonEmptyLine() {
  // Scans from the start of the text and restores the position, so it can be called at any point.
  // Gives "" when every line is empty or there is none.
  const size_t pos = m_Pos;
  m_Pos = 0;
  std::string line;
  while (NextLine(line) && line.empty()) {
  }
  m_Pos = pos;
  return line;
}

// Reads a parenthesized group between rules, beginning with the code `first`
// of its first line; keeps it when it is a top-node or open-class directive
// the engine can read.
void RuleParser::ReadDirective(std::string code, int depth, Scan& state) {
  std::string line;
  // Reads on while parentheses are open. At the end of the text the group stays unclosed, and the
  // check below drops it.
  while (depth > 0 && NextLine(line)) {
    LineScan scan = ScanLine(line, state);
    code += ' ' + scan.code;
    depth += scan.opens - scan.closes;
  }
  std::string text = KalRuleUtils::Trim(code);
  if (text.size() < 2 || text.front() != '(' || text.back() != ')') return;
  // Example: "(topnode   S)" is kept as "(topnode S)", with one blank between words. A group
  // holding only its keyword, another keyword, or a word that IsTokenText refuses is dropped
  // whole.
  std::vector<std::string> words = KalRuleUtils::SplitWords(text.substr(1, text.size() - 2));
  if (words.size() < 2 || !IsDirectiveKeyword(words[0])) return;
  std::string directive = "(" + words[0];
  for (size_t i = 1; i < words.size(); ++i) {
    if (!KalRuleUtils::IsTokenText(words[i])) return;
    directive += ' ' + words[i];
  }
  m_vszDirectives.push_back(directive + ")");
}

bool RuleParser::ParseNextRule(std::string& out) {
  out.clear();
  bool disabled = false;
  Scan state = Scan::Code;
  std::string line;
  LineScan scan;
  // In a disabled rule every line loses one leading ';', so the commented-out rule is scanned as
  // code. The ";D:" at the head of `out` records that it was disabled.
  auto uncomment = [&] {
    if (disabled && !line.empty() && line[0] == ';') line.erase(0, 1);
  };

  // Header search.
  bool found = false;
  while (!found && NextLine(line)) {
    uncomment();
    scan = ScanLine(line, state);
    const std::string code = KalRuleUtils::Trim(scan.code);
    // Only the first ";D:" met while looking for a header counts. Its own line is still scanned as
    // a comment, since the flag is set after uncomment ran on it.
    if (!disabled && scan.comment != std::string::npos &&
        line.compare(scan.comment, 3, ";D:") == 0) {
      disabled = true;
      out = ";D:\n";
    }
    if (code.empty()) continue;
    // A group between rules is a possible directive, not a rule header; ReadDirective takes the
    // rest of its lines.
    if (code[0] == '(') {
      ReadDirective(scan.code, scan.opens - scan.closes, state);
      continue;
    }
    found = true;
  }
  if (!found) return false;

  // Body, up to the line that closes it. The header line counts too, for
  // a rule written on one line.
  out += line;
  int depth = 0;
  bool started = false;
  // depth counts open minus closed parentheses so far. The rule ends on the first line where depth
  // is back to 0 or less after having been positive, so a header line without parentheses does not
  // end it. Example: lines "R1", "(a", "b)" give depth 0, 1, 0, and the rule ends on the third.
  auto closes = [&] {
    depth += scan.opens;
    if (depth > 0) started = true;
    depth -= scan.closes;
    return started && depth <= 0;
  };
  if (closes()) return true;
  while (NextLine(line)) {
    uncomment();
    out += " \n";
    out += line;
    scan = ScanLine(line, state);
    if (closes()) return true;
  }
  // At the end of the text, a rule still open is returned with what was read.
  return true;
}

// ---- KalRuleCollection

KalRuleCollection::~KalRuleCollection() {
  // Parents and children hold each other; break the links first.
  for (KalRule* rule : m_vAllRules) static_cast<GraphNode*>(rule)->Reset();
  // Each map and list holds its own reference, so a rule kept in several of them is released once
  // per holder.
  for (auto& entry : m_Grammar) entry.second->Release();
  for (auto& entry : m_Lexicon) entry.second->Release();
  for (auto* list :
       {&m_vRulesWithoutIDs, &m_vRulesWithoutParents, &m_vUnnumberedRules, &m_vAllRules})
    for (KalRule* rule : *list) rule->Release();
}

bool KalRuleCollection::AddFromFile(const std::string& fileName) {
  RuleParser parser(fileName);
  if (!parser.IsOpen()) {
    // errno is saved before the stream writes below can change it; a saved 0 is reported as "read
    // error".
    const int error = errno;
    std::cerr << "Cannot read rule file \"" << fileName
              << "\": " << (error != 0 ? std::strerror(error) : "read error") << "\n";
    // The same line is printed here as on success.
    std::cout << "done loading grammar" << std::endl;
    return false;
  }

  const std::string first = parser.FirstNonEmptyLine();
  // A first line ";F:12" raises the custom feature count to at least 12; a count already higher is
  // kept.
  if (first.size() > 3 && first.compare(0, 3, ";F:") == 0)
    m_nCustomFeatures = std::max(m_nCustomFeatures, KalRuleUtils::Atoi(first.substr(3)));

  std::string text;
  int grammarRules = 0, lexicalRules = 0;
  while (parser.ParseNextRule(text)) {
    KalRule* rule = KalRuleFactory::CreateFromString(text);
    if (rule == nullptr) continue;
    ++(rule->GetRuleType() == RULE_TYPE_GRAMMAR ? grammarRules : lexicalRules);
    // Just made, so not yet in the collection.
    Add(rule, Membership::kNew);
    // Add took its own references, so this drops the one the factory gave.
    rule->Release();
  }
  // Directives stay with the file they came from.
  std::vector<std::string>& directives =
      lexicalRules > 0 && grammarRules == 0 ? m_vszLexiconDirectives : m_vszGrammarDirectives;
  for (const std::string& d : parser.GetDirectives()) directives.push_back(d);
  std::cout << "done loading grammar" << std::endl;
  return true;
}

void KalRuleCollection::AddRule(KalRule* rule) { Add(rule, Membership::kUnknown); }

void KalRuleCollection::Add(KalRule* rule, Membership membership) {
  if (rule == nullptr) return;
  // m_nKnownRules counts the leading rules of m_vAllRules that are already hashed into m_Known.
  // The catch-up covers every rule added as kNew since the last catch-up. A new rule is counted at
  // once, because it is appended just below.
  if (membership == Membership::kUnknown) {
    // The set of known rules is brought up to date only when a rule from
    // outside is added: loading a file need not hash every rule it makes.
    for (; m_nKnownRules < m_vAllRules.size(); ++m_nKnownRules)
      m_Known.insert(m_vAllRules[m_nKnownRules]);
    membership = m_Known.insert(rule).second ? Membership::kNew : Membership::kKnown;
    if (membership == Membership::kNew) ++m_nKnownRules;
  }
  // A kKnown rule is already in m_vAllRules and gets no second reference there.
  if (membership == Membership::kNew) {
    rule->AddRef();
    m_vAllRules.push_back(rule);
  }
  LinkToParent(rule);
  AdoptWaitingChildren(rule);

  const KalRuleID& id = rule->GetRuleID();
  // Each of the two lists takes one reference and holds a rule only once; a rule waiting for a
  // number is given one by AssignIDsToNonIDRules.
  if (id.m_RuleNum == -1) {
    // A category outside the table cannot be numbered; such a rule is kept
    // as it is.
    std::vector<KalRule*>& list =
        id.m_POS != POS_TYPE_NONE ? m_vRulesWithoutIDs : m_vUnnumberedRules;
    if (std::find(list.begin(), list.end(), rule) == list.end()) {
      rule->AddRef();
      list.push_back(rule);
    }
    return;
  }
  // Declaring the number makes every number created later for the category go past it.
  m_RuleIDManager.DeclareUsingRuleID(id.m_POS, id.m_RuleNum);
  Store(rule);
}

void KalRuleCollection::LinkToParent(KalRule* rule) {
  const KalRuleID& want = rule->GetDesiredParentRuleID();
  // A rule is never derived from itself.
  if (!want.HasCategory() || rule->GetParent() != nullptr || want == rule->GetRuleID()) return;
  if (KalRule* parent = GetRule(want)) {
    // Refused when the parent is derived from the rule (a cycle).
    parent->AddChild(rule);
    return;
  }
  // With no parent found, the rule waits here, once, until AdoptWaitingChildren sees its parent
  // added.
  if (std::find(m_vRulesWithoutParents.begin(), m_vRulesWithoutParents.end(), rule) ==
      m_vRulesWithoutParents.end()) {
    rule->AddRef();
    m_vRulesWithoutParents.push_back(rule);
  }
}

void KalRuleCollection::AdoptWaitingChildren(KalRule* rule) {
  const KalRuleID& id = rule->GetRuleID();
  // A rule with no number cannot be the parent a child wants.
  if (id.m_RuleNum == -1) return;
  std::vector<KalRule*> waiting;
  for (KalRule* child : m_vRulesWithoutParents) {
    if (child->GetParent() == nullptr && child != rule && child->IsSameDesiredParentRuleID(id))
      rule->AddChild(child);
    // A child that now has a parent, whether from this rule or another, leaves the list and the
    // list's reference is released. The others stay in their order.
    if (child->GetParent() != nullptr)
      child->Release();
    else
      waiting.push_back(child);
  }
  m_vRulesWithoutParents.swap(waiting);
}

void KalRuleCollection::Store(KalRule* rule) {
  const KalRuleID& id = rule->GetRuleID();
  if (rule->GetRuleType() == RULE_TYPE_GRAMMAR) {
    // The new rule is referenced before the old one is released, so storing the same rule twice
    // keeps it alive. Any other rule under the same ID is replaced.
    KalRule*& slot = m_Grammar[id];
    rule->AddRef();
    if (slot != nullptr) slot->Release();
    slot = rule;
    return;
  }
  auto* entry = static_cast<KalLexiconRule*>(rule);
  // A lexical entry with no source words is neither stored nor indexed.
  if (entry->GetSLLexicon().empty()) return;
  auto it = m_Lexicon.find(id);
  if (it != m_Lexicon.end()) {
    // The entry it replaces (or the same entry added again) is no longer
    // found under its words.
    auto* old = static_cast<KalLexiconRule*>(it->second);
    Unregister(m_SLLexDictionary, old->GetSLLexicon(), id);
    Unregister(m_TLLexDictionary, old->GetTLLexicon(), id);
  }
  Register(m_SLLexDictionary, entry->GetSLLexicon(), id);
  Register(m_TLLexDictionary, entry->GetTLLexicon(), id);
  // The case index is only ever added to; spellings of a replaced entry stay in it until
  // SetTLCaseMapping rebuilds it.
  AddToTLCaseIndex(entry->GetTLLexicon());
  rule->AddRef();
  if (it != m_Lexicon.end()) {
    it->second->Release();
    it->second = rule;
  } else {
    m_Lexicon.emplace(id, rule);
  }
}

void KalRuleCollection::Register(WordDictionary& dict, const std::vector<std::string>& words,
                                 const KalRuleID& id) {
  for (const std::string& word : words) {
    std::vector<KalRuleID>& ids = dict[word];
    // A word that an entry holds twice names it once.
    if (ids.empty() || ids.back() != id) ids.push_back(id);
  }
}

void KalRuleCollection::Unregister(WordDictionary& dict, const std::vector<std::string>& words,
                                   const KalRuleID& id) {
  for (const std::string& word : words) {
    auto it = dict.find(word);
    if (it == dict.end()) continue;
    std::vector<KalRuleID>& ids = it->second;
    // Removes every occurrence of the ID. A word left with no IDs stays in the dictionary with an
    // empty list.
    ids.erase(std::remove(ids.begin(), ids.end(), id), ids.end());
  }
}

void KalRuleCollection::AssignIDsToNonIDRules() {
  std::vector<KalRule*> waiting;
  // The list is moved out first, so Add never runs over the list being iterated, and the field
  // ends empty.
  waiting.swap(m_vRulesWithoutIDs);
  for (KalRule* rule : waiting) {
    KalRuleID id = rule->GetRuleID();
    id.m_RuleNum = m_RuleIDManager.CreateNewRuleID(id.m_POS);
    if (id.m_RuleNum != -1) {
      rule->SetRuleID(id);
      // Waiting rules entered the collection when they were added.
      Add(rule, Membership::kKnown);
      // Drops the waiting list's reference; Add took the store's own.
      rule->Release();
    } else {
      // No number left for the category: kept as it is.
      m_vUnnumberedRules.push_back(rule);
    }
  }
}

void KalRuleCollection::OutputCustomFeatures(std::ostream& os) const {
  os << ";F:" << m_nCustomFeatures << '\n';
}

void KalRuleCollection::OutputRules(std::ostream& os, const std::vector<std::string>& directives,
                                    const std::map<KalRuleID, KalRule*>& rules, RULE_TYPE type,
                                    std::vector<RuleSpan>* spans) const {
  // Every output begins with the ";F:" line and then the directives.
  OutputCustomFeatures(os);
  for (const std::string& d : directives) os << d << '\n';
  auto write = [&](const KalRule* rule) {
    if (spans == nullptr) {
      rule->output(os);
      return;
    }
    const std::streamoff begin = os.tellp();
    rule->output(os);
    // A span holds the stream offsets, from tellp, before and after the rule's text.
    spans->push_back({rule, begin, static_cast<std::streamoff>(os.tellp())});
  };
  // Rules come in the map's ID order, then the unnumbered rules of the given type in the order
  // they were added.
  for (const auto& entry : rules) write(entry.second);
  for (const KalRule* rule : m_vUnnumberedRules)
    if (rule->GetRuleType() == type) write(rule);
}

void KalRuleCollection::OutputGrammar(std::ostream& os) const {
  OutputRules(os, m_vszGrammarDirectives, m_Grammar, RULE_TYPE_GRAMMAR, nullptr);
}

void KalRuleCollection::OutputLexicon(std::ostream& os) const {
  OutputRules(os, m_vszLexiconDirectives, m_Lexicon, RULE_TYPE_LEXICAL, nullptr);
}

void KalRuleCollection::OutputGrammar(std::ostream& os, std::vector<RuleSpan>& spans) const {
  OutputRules(os, m_vszGrammarDirectives, m_Grammar, RULE_TYPE_GRAMMAR, &spans);
}

void KalRuleCollection::OutputLexicon(std::ostream& os, std::vector<RuleSpan>& spans) const {
  OutputRules(os, m_vszLexiconDirectives, m_Lexicon, RULE_TYPE_LEXICAL, &spans);
}

KalRule* KalRuleCollection::GetRule(const KalRuleID& id) const {
  // The grammar is searched first, so an ID used in both maps finds the grammar rule.
  auto it = m_Grammar.find(id);
  if (it != m_Grammar.end()) return it->second;
  it = m_Lexicon.find(id);
  return it != m_Lexicon.end() ? it->second : nullptr;
}

KalLexiconRule* KalRuleCollection::GetLexRule(const std::vector<std::string>& sl,
                                              const std::vector<std::string>& tl) const {
  if (sl.empty()) return nullptr;
  // Candidates are the entries listed under the first source word. With a case mapping, the source
  // words must match exactly and the target words only after mapping. With ByteUpperCase, "casa"
  // and "Casa" both give "CASA" and match.
  auto it = m_SLLexDictionary.find(sl[0]);
  if (it == m_SLLexDictionary.end()) return nullptr;
  for (const KalRuleID& id : it->second) {
    auto found = m_Lexicon.find(id);
    if (found == m_Lexicon.end()) continue;
    auto* entry = static_cast<KalLexiconRule*>(found->second);
    if (!m_TLCaseMapping) {
      if (entry->AreSameLexicon(sl, tl)) return entry;
    } else if (entry->GetSLLexicon() == sl && TLKeys(entry->GetTLLexicon()) == TLKeys(tl)) {
      return entry;
    }
  }
  return nullptr;
}

// Precondition: m_TLCaseMapping is set.
std::vector<std::string> KalRuleCollection::TLKeys(const std::vector<std::string>& words) const {
  std::vector<std::string> keys;
  keys.reserve(words.size());
  for (const std::string& w : words) keys.push_back(m_TLCaseMapping(w));
  return keys;
}

void KalRuleCollection::AddToTLCaseIndex(const std::vector<std::string>& words) {
  if (!m_TLCaseMapping) return;
  // The index maps each mapped key to every spelling seen with it.
  for (const std::string& w : words) m_TLCaseIndex[m_TLCaseMapping(w)].insert(w);
}

void KalRuleCollection::SetTLCaseMapping(CaseMapping mapping) {
  m_TLCaseMapping = std::move(mapping);
  m_TLCaseIndex.clear();
  if (!m_TLCaseMapping) return;
  // Rebuilt from the dictionary, skipping words whose ID list Unregister emptied. With no mapping
  // the index stays empty, and lookups go to m_TLLexDictionary directly.
  for (const auto& entry : m_TLLexDictionary)
    if (!entry.second.empty()) m_TLCaseIndex[m_TLCaseMapping(entry.first)].insert(entry.first);
}

void KalRuleCollection::Collect(const WordDictionary& dict, const std::string& word,
                                std::vector<KalLexiconRule*>& out) const {
  auto it = dict.find(word);
  if (it == dict.end()) return;
  for (const KalRuleID& id : it->second) {
    // Looked up among the entries, so that a grammar rule that happens to
    // carry the same ID does not hide the entry.
    auto found = m_Lexicon.find(id);
    if (found != m_Lexicon.end()) out.push_back(static_cast<KalLexiconRule*>(found->second));
  }
}

void KalRuleCollection::GetAllLexRulesWithSLWord(const std::string& word,
                                                 std::vector<KalLexiconRule*>& out) const {
  Collect(m_SLLexDictionary, word, out);
}

void KalRuleCollection::GetAllLexRulesWithTLWord(const std::string& word,
                                                 std::vector<KalLexiconRule*>& out) const {
  if (!m_TLCaseMapping) {
    Collect(m_TLLexDictionary, word, out);
    return;
  }
  // Every spelling that shares the mapped key is collected: "Casa" also finds the entries of
  // "casa" and "CASA".
  auto it = m_TLCaseIndex.find(m_TLCaseMapping(word));
  if (it == m_TLCaseIndex.end()) return;
  // An entry holding two of the words is listed once.
  std::vector<KalLexiconRule*> all;
  for (const std::string& w : it->second) Collect(m_TLLexDictionary, w, all);
  for (auto e = all.begin(); e != all.end(); ++e)
    if (std::find(all.begin(), e, *e) == e) out.push_back(*e);
}

std::string KalRuleCollection::PostulateNewFeature() {
  // Example: with a count of 3 the name is "feat_3" and the count becomes 4. At INT_MAX the count
  // stays, and the same name is returned again.
  std::string name = "feat_" + std::to_string(m_nCustomFeatures);
  if (m_nCustomFeatures < INT_MAX) ++m_nCustomFeatures;
  return name;
}
