// transfer/engine/ruleStore.cpp
// Loading rules into the engine's store: the builder that turns what the
// rule-file reader delivers into rules and equation blocks, storing,
// grouping and indexing rules, deleting them, and the derived sets.
#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "kernel/eBlock.h"
#include "transfer/engine/TRule.h"
#include "transfer/engine/TransferEngine.h"
#include "transfer/rulefile/RuleFileBuilder.h"
#include "transfer/rulefile/RuleFileReader.h"

namespace {

using UKernel::EBlockMain;
using UKernel::Path;
using UKernel::Symbol;
using UKernel::SymCode;
using UKernel::Value;

Path makePath(const RegisterPath& p) {
  Path path;
  for (const std::string& f : p.features) path.add(Symbol(f));
  return path;
}

Value makeValue(const RuleValue& v) {
  if (v.kind == RuleValue::Kind::Atom) return v.atoms.empty() ? Value() : Value(Symbol(v.atoms[0]));
  Value value;
  auto* root =
      value.insert(nullptr, 0, Symbol(v.kind == RuleValue::Kind::Or ? UKernel::OR : UKernel::NOT));
  for (std::size_t i = 0; i < v.atoms.size(); ++i) value.insert(root, i, Symbol(v.atoms[i]));
  return value;
}

SymCode opCode(EquationOp op) {
  switch (op) {
    case EquationOp::PseudoUnify:
      return UKernel::OP_PSEUDO_UNIFY;
    case EquationOp::Assign:
      return UKernel::OP_ASSIGN;
    case EquationOp::RemoveAssign:
      return UKernel::OP_REMOVE_ASSIGN;
    case EquationOp::Push:
      return UKernel::OP_PUSH;
    case EquationOp::Pop:
      return UKernel::OP_POP;
    case EquationOp::Constrain:
      return UKernel::OP_CONSTRAIN;
  }
  return UKernel::OP_PSEUDO_UNIFY;
}

// One kernel equation in its own main block; null for a combination of
// operator and right side that has no kernel equation (the reader never
// delivers one).
std::unique_ptr<EBlockMain> makeEquation(const RuleEquation& eq) {
  const Path left = makePath(eq.left);
  const SymCode code = opCode(eq.op);
  switch (eq.right) {
    case RightSide::Path:
      if (!UKernel::_EquType1::isValidCode(code)) return nullptr;
      return std::make_unique<EBlockMain>(eq.left.reg, left, eq.rightPath.reg,
                                          makePath(eq.rightPath), code);
    case RightSide::Value:
      if (!UKernel::_EquType2::isValidCode(code)) return nullptr;
      return std::make_unique<EBlockMain>(eq.left.reg, left, makeValue(eq.value), code);
    case RightSide::Defined:
    case RightSide::Undefined:
    case RightSide::Remove: {
      if (eq.op != EquationOp::PseudoUnify) return nullptr;
      const SymCode test = eq.right == RightSide::Defined     ? UKernel::DEFINED
                           : eq.right == RightSide::Undefined ? UKernel::UNDEFINED
                                                              : UKernel::REMOVE;
      return std::make_unique<EBlockMain>(eq.left.reg, left, test);
    }
  }
  return nullptr;
}

// Builds engine rules from what the reader reads and hands each completed
// rule to the store.
class StoreBuilder : public RuleFileBuilder {
 public:
  // `file`: the rule file being loaded, recorded in each rule with its line;
  // empty for rule text that comes from no file.
  explicit StoreBuilder(TransferEngine& engine, std::string file = "")
      : engine_(engine), file_(std::move(file)) {}

  // Rules completed from here on are collected in `captured` instead of
  // being stored; a score that is not a number is not reported but makes
  // the reading unclean.
  void capture(std::vector<std::unique_ptr<TRule>>* captured) { captured_ = captured; }
  // Whether every rule read had an ID, was complete and stored (or
  // collected), and nothing else was read, reported or asked of the store.
  bool clean() const { return clean_; }
  // How many rules were stored.
  std::size_t stored() const { return stored_; }

  std::string normalizeCase(const std::string& text) override { return engine_.applyCase(text); }
  bool debugOn() const override { return engine_.debug != 0; }
  bool engineDebugOn() const override { return engine_.enginedebug; }

  int nextRuleIndex(const std::string& rulename) override {
    clean_ = false;
    auto it = engine_.ruleids.find(rulename);
    const bool loaded = it != engine_.ruleids.end() && !it->second.empty();
    // Entries of the lexicon index that are not loaded yet keep their IDs:
    // a new rule must not take one, or that entry is refused when its word
    // comes.
    auto indexed = engine_.indexedruleindex.find(rulename);
    long largest = loaded ? *it->second.rbegin() : -1;
    if (indexed != engine_.indexedruleindex.end()) largest = std::max<long>(largest, indexed->second);
    if (largest < INT_MAX) return static_cast<int>(largest + 1);
    // One more than the largest does not exist: take the lowest free index
    // from 0, so the new ID still differs from every loaded or indexed one.
    int i = 0;
    while ((loaded && it->second.count(i)) ||
           engine_.idsrcword.count(rulename + "," + std::to_string(i)))
      ++i;
    return i;
  }

  void debugDirective() override {
    clean_ = false;
    if (captured_) return;
    engine_.debug = engine_.debug == 0 ? 1 : 0;
  }
  void openClass(const std::string& category) override {
    clean_ = false;
    if (captured_) return;
    engine_.openclass.push_back(category);
  }
  void topNode(const std::string& category) override {
    clean_ = false;
    if (captured_) return;
    engine_.topNode.insert(category);
  }

  void beginRule(const RuleHeader& h) override {
    if (engine_.debug) std::cout << "\n** NEW RULE\n";
    if (!h.idGiven) clean_ = false;
    blocks_.clear();
    rule_ = std::make_unique<TRule>();
    TRule& r = *rule_;
    r.rulename = h.rulename;
    r.ruleindex = h.ruleindex;
    r.ruleid = h.ruleid;
    if (!file_.empty()) {
      r.file = file_;
      r.line = h.line;
    }
    r.score = defaultScore();
    r.src_lhs = h.srcLhs;
    r.tgt_lhs = h.tgtLhs;
    r.type = h.type == RuleKind::Phrase ? TRule::PHRASE
             : h.type == RuleKind::Lex  ? TRule::LEX
                                        : TRule::COMPOUND;
    for (const RuleElement& e : h.src) {
      r.src_rhs.push_back(e.text);
      r.skips.push_back(e.skip);
      r.xyalign.push_back(e.kind == RuleElement::Kind::Category ? -2 : -1);
      if (e.kind == RuleElement::Kind::Literal) engine_.literals.insert(e.text.substr(4));
    }
    for (const RuleElement& e : h.tgt) {
      r.tgt_rhs.push_back(e.text);
      r.yxalign.push_back(e.kind == RuleElement::Kind::Category ? -2 : -1);
    }
    r.src_rhs_total = static_cast<unsigned>(r.src_rhs.size());
    r.tgt_rhs_total = static_cast<unsigned>(r.tgt_rhs.size());
  }

  void alignment(unsigned src, unsigned tgt) override {
    if (!rule_ || src == 0 || tgt == 0 || src > rule_->xyalign.size() ||
        tgt > rule_->yxalign.size())
      return;
    TRule& r = *rule_;
    // A realignment of a source element frees the target element it had,
    // which then holds what it held before any alignment.
    const int old = r.xyalign[src - 1];
    if (old >= 0 && r.yxalign[old] == static_cast<int>(src - 1))
      r.yxalign[old] = r.type == TRule::PHRASE ? -2 : -1;
    r.xyalign[src - 1] = static_cast<int>(tgt - 1);
    r.yxalign[tgt - 1] = static_cast<int>(src - 1);
  }

  void score(double value) override {
    if (!rule_ || engine_.randomscores) return;
    const double score = engine_.logdomain ? std::log10(value) : value;
    // A score that is not a number (the logarithm of a negative number)
    // cannot be compared, and the parser and the transfer order by score.
    if (std::isnan(score)) {
      clean_ = false;
      if (captured_) return;
      std::cerr << "Rule " << rule_->ruleid << ": score " << value
                << " is not usable; score equation ignored" << std::endl;
      return;
    }
    rule_->score = static_cast<float>(score);
  }

  void equation(const RuleEquation& eq) override {
    if (!rule_) return;
    std::unique_ptr<EBlockMain> block = makeEquation(eq);
    if (!block) return;
    target(eq.group).addBlock(std::move(block));
  }

  void beginBlock(BlockKind kind) override {
    if (kind == BlockKind::Or)
      blocks_.push_back(std::make_unique<UKernel::EBlockOr>());
    else
      blocks_.push_back(std::make_unique<UKernel::EBlockEor>());
  }
  void beginAlternative() override { blocks_.push_back(std::make_unique<EBlockMain>()); }
  void endAlternative() override { closeInner(); }
  void endBlock() override { closeInner(); }

  void endRule(RuleEnd end, float specificity) override {
    blocks_.clear();
    std::unique_ptr<TRule> rule = std::move(rule_);
    if (end != RuleEnd::Complete) clean_ = false;
    if (!rule) return;
    if (end == RuleEnd::Malformed) {
      if (engine_.debug && engine_.enginedebug) std::cerr << "Popping off equation blocks \n";
      return;
    }
    if (end != RuleEnd::Complete) return;
    rule->specificity = specificity;
    if (captured_) {
      captured_->push_back(std::move(rule));
      return;
    }
    if (engine_.storeRule(std::move(rule)))
      ++stored_;
    else
      clean_ = false;
  }

  void diagnostic(const std::string& text) override {
    clean_ = false;
    if (!captured_) std::cerr << text;
  }
  void trace(const std::string& text) override {
    clean_ = false;
    if (!captured_) std::cout << text;
  }

 private:
  float defaultScore() const {
    if (engine_.randomscores)
      return static_cast<float>(
          static_cast<int>(static_cast<double>(std::rand()) / 2147483647.0 * 1000));
    return engine_.logdomain ? -10.0f : 0.0f;
  }

  EBlockMain& target(EquationGroup g) {
    TRule& r = *rule_;
    switch (g) {
      case EquationGroup::Parse:
        return blocks_.empty() ? r.parseeb : *blocks_.back();
      case EquationGroup::Transfer:
        return r.transfereb;
      case EquationGroup::Generation:
        return r.geneb;
      case EquationGroup::Fill:
        return r.filleb;
      case EquationGroup::Constraint:
        return r.constrainteb;
    }
    return r.parseeb;
  }

  // Closes the innermost open alternative or block and adds it, as one
  // unit, where a parse equation would go now.
  void closeInner() {
    if (blocks_.empty()) return;
    std::unique_ptr<EBlockMain> inner = std::move(blocks_.back());
    blocks_.pop_back();
    if (rule_) target(EquationGroup::Parse).addBlock(std::move(inner));
  }

  TransferEngine& engine_;
  const std::string file_;
  std::unique_ptr<TRule> rule_;
  std::vector<std::unique_ptr<EBlockMain>> blocks_;  // open blocks and alternatives
  std::vector<std::unique_ptr<TRule>>* captured_ = nullptr;
  bool clean_ = true;
  std::size_t stored_ = 0;
};

// Marks a load in progress for as long as it lives; the outermost load
// closes the slots of the rules it replaced when it ends.
class LoadScope {
 public:
  explicit LoadScope(TransferEngine& engine) : engine_(engine) { ++engine_.rulesloading; }
  ~LoadScope() {
    if (--engine_.rulesloading == 0) engine_.compactRules();
  }
  LoadScope(const LoadScope&) = delete;
  LoadScope& operator=(const LoadScope&) = delete;

 private:
  TransferEngine& engine_;
};

// Rewrites a list of numbers through `renumber`, dropping those it maps to
// kGone.
constexpr unsigned kGone = static_cast<unsigned>(-1);

void renumberList(std::vector<unsigned>& list, const std::vector<unsigned>& renumber) {
  std::size_t kept = 0;
  for (unsigned n : list) {
    const unsigned to = n < renumber.size() ? renumber[n] : kGone;
    if (to != kGone) list[kept++] = to;
  }
  list.resize(kept);
}

// One rule text of a rule file: where a line begins with '{' up to the next
// such place (RuleTextCache::rulePieces), and the line it begins on.
struct TextPiece {
  std::string_view text;
  int line = 0;
};

// The rule texts of `text`; empty when it cannot be cut safely.
std::vector<TextPiece> textPieces(const std::string& text) {
  const std::vector<std::size_t> starts = RuleTextCache::rulePieces(text);
  std::vector<TextPiece> pieces(starts.size());
  const std::string_view whole(text);
  // Line ends as the scanner counts them: LF, CR LF or CR.
  const bool crs = whole.find('\r') != std::string_view::npos;
  int line = 1;
  std::size_t counted = 0;
  for (std::size_t i = 0; i < starts.size(); ++i) {
    if (crs) {
      for (; counted < starts[i]; ++counted)
        if (text[counted] == '\n' || (text[counted] == '\r' && text[counted + 1] != '\n')) ++line;
    } else {
      line += static_cast<int>(std::count(text.begin() + static_cast<std::ptrdiff_t>(counted),
                                          text.begin() + static_cast<std::ptrdiff_t>(starts[i]),
                                          '\n'));
      counted = starts[i];
    }
    const std::size_t end = i + 1 < starts.size() ? starts[i + 1] : text.size();
    pieces[i].text = whole.substr(starts[i], end - starts[i]);
    pieces[i].line = line;
  }
  return pieces;
}

// Reads the rule texts `which` of `pieces` together into rules of their
// own, `fresh`, one per text, without storing them. False when the reading
// was not clean or did not give one rule per text.
bool readPiecesApart(TransferEngine& engine, const std::vector<TextPiece>& pieces,
                     const std::vector<std::size_t>& which, const std::string& file,
                     std::vector<std::unique_ptr<TRule>>& fresh) {
  std::string joined;
  for (std::size_t k : which) {
    joined.append(pieces[k].text.data(), pieces[k].text.size());
    // A last text without a line end must not run into the next one.
    if (joined.back() != '\n' && joined.back() != '\r') joined += '\n';
  }
  StoreBuilder builder(engine, file);
  builder.capture(&fresh);
  readRuleText(joined, builder);
  return builder.clean() && fresh.size() == which.size();
}

std::string_view trimmed(std::string_view text) {
  const std::size_t b = text.find_first_not_of(" \t");
  if (b == std::string_view::npos) return {};
  return text.substr(b, text.find_last_not_of(" \t") - b + 1);
}

// The ID a rule text's first line "{NAME,INDEX}" most likely gives; empty
// when the line does not look like that. Only a guess to pair texts with
// rules: what the text reads as is checked.
std::string likelyId(std::string_view piece, const TransferEngine& engine) {
  const std::size_t close = piece.find_first_of("}\r\n");
  if (close == std::string_view::npos || piece[close] != '}') return {};
  const std::string_view inner = piece.substr(1, close - 1);
  const std::size_t comma = inner.find(',');
  if (comma == std::string_view::npos) return {};
  const std::string_view index = trimmed(inner.substr(comma + 1));
  std::size_t i = 0;
  bool negative = false;
  if (i < index.size() && (index[i] == '+' || index[i] == '-')) negative = index[i++] == '-';
  long long n = 0;
  for (; i < index.size() && index[i] >= '0' && index[i] <= '9'; ++i) {
    n = n * 10 + (index[i] - '0');
    if (n > INT_MAX) {
      n = INT_MAX;
      break;
    }
  }
  return engine.applyCase(std::string(trimmed(inner.substr(0, comma)))) + "," +
         std::to_string(negative ? -n : n);
}

// The number of the settings rule texts are read under now.
unsigned ruleSetting(TransferEngine& e) {
  std::string setting = std::to_string(e.normalizecase);
  if (e.utf8 && e.utools) setting += " utf8";
  if (e.logdomain) setting += " log";
  if (setting != e.rulesetting) {
    e.rulesetting = std::move(setting);
    ++e.rulesettingnumber;
  }
  return e.rulesettingnumber;
}

void insertSorted(std::vector<unsigned>& list, unsigned n) {
  list.insert(std::lower_bound(list.begin(), list.end(), n), n);
}

void eraseNumber(std::vector<unsigned>& list, unsigned n) {
  auto it = std::find(list.begin(), list.end(), n);
  if (it != list.end()) list.erase(it);
}

}  // namespace

std::string TransferEngine::applyCase(const std::string& text) const {
  if (normalizecase != 1 && normalizecase != 2) return text;
  if (utf8 && utools) return normalizecase == 1 ? utools->upcase(text) : utools->lowercase(text);
  std::string out = text;
  for (char& c : out) {
    const int u = static_cast<unsigned char>(c);
    c = static_cast<char>(normalizecase == 1 ? std::toupper(u) : std::tolower(u));
  }
  return out;
}

int TransferEngine::loadRuleFile(const std::string& file) {
  const std::size_t before = rules.size();
  std::ifstream in(file, std::ios::binary);
  // A directory opens as a file on some systems, and reads as nothing.
  std::error_code ignored;
  if (!in || std::filesystem::is_directory(file, ignored)) {
    std::cerr << "Unable to open " << file << "." << std::endl;
    return 0;
  }
  if (debug) std::cout << "Parsing grammar file" << std::endl;
  const std::string text = readStreamText(in);
  ++loadcount;
  int added = 0;
  bool reused = loadSetAsideInOrder(text, file, added);
  const bool inOrder = reused;
  if (!reused)
    reused = rules.empty() ? loadSetAsideRules(text, file, added)
                           : reloadUnchangedRules(text, file, added);
  // Set-aside rules still to come back in order wait for the next load.
  if (!inOrder || sparenext >= sparerules.size()) dropSetAside();
  if (!reused) {
    std::size_t stored = 0;
    bool clean = false;
    {
      LoadScope loading(*this);
      StoreBuilder builder(*this, file);
      // Rule texts read in recent loads are not read again; with a debugging
      // trace on, every text goes through the reader so that it is traced.
      const std::string setting = std::to_string(normalizecase) + (utf8 && utools ? " utf8" : "");
      if (debug || enginedebug)
        readRuleText(text, builder, file);
      else
        ruletextcache.read(text, builder, setting, file);
      stored = builder.stored();
      clean = builder.clean();
    }
    noteRuleTexts(text, stored, clean);
    added = static_cast<int>(rules.size()) - static_cast<int>(before);
  }
  if (usefirstset) {
    if (debug) std::cout << "Computing non-terminals and first set" << std::endl;
    computeNonterms();
    computeFirst();
  }
  if (xferprune != 0) sortTransferRules();
  return added;
}

void TransferEngine::noteRuleTexts(const std::string& text, std::size_t stored, bool clean) {
  if (!clean || stored == 0 || stored > rules.size() || rulesloading != 0 || removedrules != 0 ||
      randomscores)
    return;
  const std::vector<TextPiece> pieces = textPieces(text);
  if (pieces.size() != stored) return;
  // The rules this load stored are the last ones, one per rule text, each
  // beginning on the line its text begins on.
  const std::size_t base = rules.size() - stored;
  for (std::size_t k = 0; k < stored; ++k) {
    const TRule* r = rules[base + k].get();
    if (!r || r->loadserial != loadcount || r->line != pieces[k].line) return;
  }
  const unsigned setting = ruleSetting(*this);
  for (std::size_t k = 0; k < stored; ++k) {
    TRule& r = *rules[base + k];
    r.sourcetext.assign(pieces[k].text.data(), pieces[k].text.size());
    r.sourcesetting = setting;
    r.sourcescore = r.score;
  }
}

int TransferEngine::addNewRule(const std::string& text) {
  const std::size_t before = rules.size();
  if (debug && enginedebug)
    std::cout << "Adding new rule(s) into transfer grammar: \n" << text << std::endl;
  ++loadcount;
  {
    LoadScope loading(*this);
    StoreBuilder builder(*this);
    readRuleText(text, builder);
  }
  if (usefirstset) {
    if (debug) std::cout << "Computing non-terminals and first set" << std::endl;
    computeNonterms();
    computeFirst();
  }
  return static_cast<int>(rules.size()) - static_cast<int>(before);
}

bool TransferEngine::storeRule(std::unique_ptr<TRule> rule) {
  if (!rule) return false;
  const std::string id = rule->ruleid;
  rule->loadserial = loadcount;
  if (debug) std::cout << " Rule score " << rule->specificity << std::endl;
  if (auto known = rulelookup.find(id); known != rulelookup.end()) {
    if (!overwritedups) {
      std::cerr << "Already have a rule with the ID: " << id << "\nSkipping rule..." << std::endl;
      return false;
    }
    if (debug) std::cout << " Overwriting existing rule " << id << std::endl;
    // Inside a load the slot is closed when the load ends, together with
    // every other rule the load replaces.
    // The ID, and with it the name and index, stays: its entries in
    // rulelookup and ruleids are kept for the new rule.
    removeRule(known->second, true);
  }
  if (debug) std::cout << " Adding rule with ID " << id << std::endl;
  // The slot in `rules`; the rule's number once the slots of removed rules
  // before it are closed.
  const unsigned slot = static_cast<unsigned>(rules.size());
  const unsigned number = slot - removedrules;
  rulelookup[id] = slot;
  if (debug && enginedebug) std::cout << "Adding to id list" << std::endl;
  ruleids[rule->rulename].insert(rule->ruleindex);

  // A rule taken back has its text already; it cannot have changed.
  if (!rule->hasParseText()) rule->setParseText();
  const int found = findParseGroup(*rule);
  if (found >= 0) {
    ParseGroup& group = *parsegroups[static_cast<std::size_t>(found)];
    group.trules.push_back(slot);
    if (rule->score > group.score) group.score = rule->score;
  } else {
    // Every group is listed under its first source element, in rulefinder
    // for phrase rules and in srclexicon for lexical ones.
    const std::string first = rule->src_rhs.empty() ? std::string() : rule->src_rhs.front();
    parsegroups.push_back(std::make_unique<ParseGroup>(*rule, slot));
    const unsigned g = static_cast<unsigned>(parsegroups.size() - 1);
    (rule->type == TRule::PHRASE ? rulefinder : srclexicon)[first].push_back(g);
    groupindex[ParseGroup::key(*rule)].push_back(g);
    groupindexed = parsegroups.size();
  }

  if (debug && enginedebug) std::cerr << "Inserting into rule vector: " << number << std::endl;
  rules.push_back(std::move(rule));
  if (debug) printRule(slot);
  if (rulesloading == 0) compactRules();
  return true;
}

bool TransferEngine::loadSetAsideRules(const std::string& text, const std::string& file,
                                       int& added) {
  if (!reuserules || std::getenv("REFINE_PLAIN_RULE_LOADING") || sparerules.empty()) return false;
  if (debug || enginedebug || randomscores || rulesloading != 0 || !rules.empty()) return false;
  const unsigned setting = ruleSetting(*this);
  const std::vector<TextPiece> pieces = textPieces(text);
  const std::size_t count = pieces.size();
  if (count == 0) return false;
  std::vector<std::unique_ptr<TRule>> built(count);
  std::vector<std::size_t> toRead;
  for (std::size_t k = 0; k < count; ++k) {
    auto it = sparelookup.find(likelyId(pieces[k].text, *this));
    if (it != sparelookup.end() && it->second < sparerules.size() && sparerules[it->second]) {
      const TRule& r = *sparerules[it->second];
      if (r.sourcesetting == setting && r.score == r.sourcescore && !r.sourcetext.empty() &&
          r.sourcetext == pieces[k].text) {
        built[k] = std::move(sparerules[it->second]);
        continue;
      }
    }
    toRead.push_back(k);
  }
  if (toRead.size() == count) return false;
  if (!toRead.empty()) {
    std::vector<std::unique_ptr<TRule>> fresh;
    if (!readPiecesApart(*this, pieces, toRead, file, fresh)) return false;
    for (std::size_t i = 0; i < toRead.size(); ++i) {
      TRule& r = *fresh[i];
      r.sourcetext.assign(pieces[toRead[i]].text.data(), pieces[toRead[i]].text.size());
      r.sourcesetting = setting;
      r.sourcescore = r.score;
      built[toRead[i]] = std::move(fresh[i]);
    }
  }
  // Stored one by one as the reader would store them.
  {
    LoadScope loading(*this);
    for (std::size_t k = 0; k < count; ++k) {
      TRule& r = *built[k];
      if (r.file != file) r.file = file;
      r.line = pieces[k].line;
      if (r.type == TRule::PHRASE)
        for (const std::string& element : r.src_rhs)
          if (element.compare(0, 4, "LIT-") == 0) literals.insert(element.substr(4));
      storeRule(std::move(built[k]));
    }
  }
  added = static_cast<int>(rules.size());
  ++reusingloads;
  return true;
}

void TransferEngine::dropSetAside() {
  sparerules.clear();
  sparelookup.clear();
  sparegroups.clear();
  sparerulefinder.clear();
  sparesrclexicon.clear();
  spareruleids.clear();
  sparegroupindex.clear();
  sparegroupindexed = false;
  sparenext = 0;
  sparegroupof.clear();
  sparewhere.clear();
  sparelabel.clear();
  sparefresh.clear();
}

// Storing rules one by one into a store that holds no rule of their class
// yet makes a group per class, in the order the classes first occur, its
// members in rule order. The set-aside groups are the classes of the
// set-aside rules (one live group per class), so an unchanged rule's class
// is its set-aside group; a changed rule's class is looked up among the
// set-aside groups by key, or is a class of its own (numbered after them).
bool TransferEngine::loadSetAsideInOrder(const std::string& text, const std::string& file,
                                         int& added) {
  if (!reuserules || std::getenv("REFINE_PLAIN_RULE_LOADING") || sparerules.empty()) return false;
  if (debug || enginedebug || randomscores || rulesloading != 0 || removedrules != 0 ||
      !sparegroupindexed || rulestoregeneration != sparegeneration || rules.size() != sparenext)
    return false;
  const std::size_t s = sparenext;
  const unsigned setting = ruleSetting(*this);
  const std::vector<TextPiece> pieces = textPieces(text);
  const std::size_t count = pieces.size();
  if (count == 0 || s + count > sparerules.size()) return false;
  if (s == 0) {
    sparewhere.assign(sparerules.size(), kGone);
    sparegroupof.assign(sparerules.size(), kGone);
    for (std::size_t g = 0; g < sparegroups.size(); ++g) {
      if (sparegroups[g]->trules.empty()) return false;
      for (unsigned p : sparegroups[g]->trules) {
        if (p >= sparegroupof.size() || sparegroupof[p] != kGone) return false;
        sparegroupof[p] = static_cast<unsigned>(g);
      }
    }
    sparelabel.assign(sparegroups.size(), kGone);
    sparefresh.clear();
  }
  if (sparegroupof.size() != sparerules.size() || sparewhere.size() != sparerules.size())
    return false;
  // The text's rules are a run of set-aside rules not yet given back, from
  // where its first rule was.
  const auto firstAt = sparelookup.find(likelyId(pieces.front().text, *this));
  if (firstAt == sparelookup.end()) return false;
  const std::size_t start = firstAt->second;
  if (start + count > sparerules.size()) return false;

  // Which texts are the set-aside rules unchanged; the others must give the
  // set-aside rule's ID.
  std::vector<unsigned char> same(count, 0);
  std::vector<std::size_t> toRead;
  for (std::size_t k = 0; k < count; ++k) {
    const TRule* old = sparerules[start + k].get();
    if (!old || sparegroupof[start + k] == kGone || sparewhere[start + k] != kGone) return false;
    if (old->sourcesetting == setting && old->score == old->sourcescore &&
        !old->sourcetext.empty() && old->sourcetext == pieces[k].text) {
      same[k] = 1;
      continue;
    }
    if (likelyId(pieces[k].text, *this) != old->ruleid) return false;
    toRead.push_back(k);
  }
  std::vector<std::unique_ptr<TRule>> fresh;
  if (!toRead.empty()) {
    if (!readPiecesApart(*this, pieces, toRead, file, fresh)) return false;
    for (std::size_t i = 0; i < toRead.size(); ++i) {
      TRule& r = *fresh[i];
      if (r.ruleid != sparerules[start + toRead[i]]->ruleid) return false;
      r.setParseText();
      r.sourcetext.assign(pieces[toRead[i]].text.data(), pieces[toRead[i]].text.size());
      r.sourcesetting = setting;
      r.sourcescore = r.score;
    }
  }

  // The class of each text's rule. A set-aside rule given back unchanged is
  // in the store.
  auto ruleAt = [this](unsigned p) -> const TRule& {
    return sparerules[p] ? *sparerules[p] : *rules[sparewhere[p]];
  };
  auto sameClass = [](const TRule& a, const TRule& b) {
    return a.src_lhs == b.src_lhs && a.src_rhs == b.src_rhs && a.skips == b.skips &&
           a.parseText() == b.parseText();
  };
  const unsigned sparecount = static_cast<unsigned>(sparegroups.size());
  std::vector<unsigned> label(count, kGone);
  {
    std::size_t i = 0;
    for (std::size_t k = 0; k < count; ++k) {
      if (same[k]) {
        label[k] = sparegroupof[start + k];
        continue;
      }
      const TRule& r = *fresh[i++];
      const std::size_t key = r.groupKey();
      if (auto it = sparegroupindex.find(key); it != sparegroupindex.end())
        for (unsigned g : it->second)
          if (g < sparecount && sameClass(r, ruleAt(sparegroups[g]->trules.front()))) {
            label[k] = g;
            break;
          }
      for (std::size_t f = 0; label[k] == kGone && f < sparefresh.size(); ++f)
        if (sparefresh[f]->groupKey() == key && sameClass(r, *sparefresh[f]))
          label[k] = sparecount + static_cast<unsigned>(f);
      if (label[k] == kGone) {
        label[k] = sparecount + static_cast<unsigned>(sparefresh.size());
        sparefresh.push_back(&r);
      }
    }
  }

  // The rules, after those given back before, and their groups.
  const bool indexed = groupindexed == parsegroups.size();
  std::vector<unsigned> madeGroups;
  rules.reserve(s + count);
  {
    std::size_t i = 0;
    for (std::size_t k = 0; k < count; ++k) {
      const unsigned p = static_cast<unsigned>(s + k);
      sparewhere[start + k] = p;
      std::unique_ptr<TRule> r =
          same[k] ? std::move(sparerules[start + k]) : std::move(fresh[i++]);
      r->loadserial = loadcount;
      if (r->file != file) r->file = file;
      r->line = pieces[k].line;
      if (r->type == TRule::PHRASE)
        for (const std::string& element : r->src_rhs)
          if (element.compare(0, 4, "LIT-") == 0) literals.insert(element.substr(4));
      if (label[k] >= sparelabel.size()) sparelabel.resize(label[k] + 1, kGone);
      unsigned& g = sparelabel[label[k]];
      if (g == kGone) {
        g = static_cast<unsigned>(parsegroups.size());
        parsegroups.push_back(std::make_unique<ParseGroup>(*r, p));
        madeGroups.push_back(g);
      } else {
        ParseGroup& group = *parsegroups[g];
        group.trules.push_back(p);
        if (r->score > group.score) group.score = r->score;
      }
      rules.push_back(std::move(r));
    }
  }

  // Rule IDs and group indices: taken back whole once every set-aside rule
  // is back in its old class, else added rule by rule and group by group.
  bool whole = s + count == sparerules.size() && sparefresh.empty() &&
               sparelookup.size() == sparerules.size() && indexed;
  for (unsigned g = 0; whole && g < sparecount; ++g)
    whole = sparelabel[g] != kGone && parsegroups[sparelabel[g]]->type == sparegroups[g]->type;
  if (whole) {
    rulelookup = std::move(sparelookup);
    bool shifted = false;
    for (std::size_t p = 0; p < sparewhere.size() && !shifted; ++p) shifted = sparewhere[p] != p;
    if (shifted)
      for (auto& entry : rulelookup)
        if (entry.second < sparewhere.size()) entry.second = sparewhere[entry.second];
    ruleids = std::move(spareruleids);
    bool moved = false;
    for (unsigned g = 0; g < sparecount && !moved; ++g) moved = sparelabel[g] != g;
    auto renumber = [&](auto& index) {
      if (!moved) return;
      for (auto& entry : index) {
        renumberList(entry.second, sparelabel);
        if (entry.second.size() > 1) std::sort(entry.second.begin(), entry.second.end());
      }
    };
    renumber(sparesrclexicon);
    renumber(sparerulefinder);
    renumber(sparegroupindex);
    srclexicon = std::move(sparesrclexicon);
    rulefinder = std::move(sparerulefinder);
    groupindex = std::move(sparegroupindex);
    groupindexed = parsegroups.size();
  } else {
    for (std::size_t k = 0; k < count; ++k) {
      const TRule& r = *rules[s + k];
      rulelookup[r.ruleid] = static_cast<unsigned>(s + k);
      ruleids[r.rulename].insert(r.ruleindex);
    }
    for (unsigned g : madeGroups) {
      const ParseGroup& group = *parsegroups[g];
      const std::string first = group.src_rhs.empty() ? std::string() : group.src_rhs.front();
      (group.type == TRule::PHRASE ? rulefinder : srclexicon)[first].push_back(g);
      if (indexed) groupindex[ParseGroup::key(*rules[group.trules.front()])].push_back(g);
    }
    if (indexed) groupindexed = parsegroups.size();
  }

  ++rulestoregeneration;
  sparegeneration = rulestoregeneration;
  sparenext = s + count;
  added = static_cast<int>(count);
  ++reusingloads;
  ++inorderloads;
  return true;
}

// What storing every rule of the text again gives, worked out from the
// rules an earlier load of the same file left, which make up one run of the
// store, [b, e) (the region). Storing a rule whose ID is known removes the
// old rule first, and rules with the same source side and parse equations
// (a class) share one group, the one live group of their class. So, in text
// order: a region rule's old group loses it; a group of one rule is emptied
// and its class gets a new group at the end when its new rule is stored;
// a group keeps living while old or new members of its class remain in it;
// at the end the emptied groups are erased, the rules outside the region
// close up and the text's rules follow them in text order. The work below
// follows that with the old groups' member lists and numbers only: rules
// whose text is unchanged are taken back, and an emptied group that its own
// unchanged rule brings back is the new group, so that the indices change
// only where numbers do.
bool TransferEngine::reloadUnchangedRules(const std::string& text, const std::string& file,
                                          int& added) {
  if (!reuserules || std::getenv("REFINE_PLAIN_RULE_LOADING")) return false;
  if (!overwritedups || debug || enginedebug || randomscores || rulesloading != 0 ||
      removedrules != 0 || rules.empty())
    return false;
  const unsigned setting = ruleSetting(*this);
  const std::vector<TextPiece> pieces = textPieces(text);
  const std::size_t count = pieces.size();
  if (count == 0) return false;
  const unsigned n = static_cast<unsigned>(rules.size());
  for (const auto& r : rules)
    if (!r) return false;

  // Each text is paired with the region rule it replaces, in order.
  enum Kind : unsigned char { Unchanged, Changed, Added };
  std::vector<Kind> kind(count, Added);
  std::vector<unsigned> oldOf(count, kGone);
  std::vector<std::size_t> toRead;
  auto unchanged = [&](const TRule& r, std::string_view piece) {
    return r.sourcesetting == setting && r.score == r.sourcescore && !r.sourcetext.empty() &&
           r.sourcetext == piece;
  };
  // A rule taken back is where this file has it. Should the text be loaded
  // rule by rule after all, every rule of the file is replaced anyway.
  auto keep = [&](TRule& r, int line) {
    if (r.file != file) r.file = file;
    r.line = line;
  };
  unsigned b = 0, j = 0;
  bool started = false;
  for (std::size_t k = 0; k < count; ++k) {
    const std::string_view piece = pieces[k].text;
    if (started && j < n && unchanged(*rules[j], piece)) {
      kind[k] = Unchanged;
      keep(*rules[j], pieces[k].line);
      oldOf[k] = j++;
      continue;
    }
    const std::string id = likelyId(piece, *this);
    if (id.empty()) return false;
    if (!started) {
      if (auto known = rulelookup.find(id); known != rulelookup.end()) {
        if (known->second >= n) return false;
        started = true;
        b = j = known->second;
        kind[k] = unchanged(*rules[j], piece) ? Unchanged : Changed;
        if (kind[k] == Changed)
          toRead.push_back(k);
        else
          keep(*rules[j], pieces[k].line);
        oldOf[k] = j++;
        continue;
      }
    } else if (j < n && rules[j]->ruleid == id) {
      kind[k] = Changed;
      toRead.push_back(k);
      oldOf[k] = j++;
      continue;
    } else if (rulelookup.count(id)) {
      return false;  // a known rule out of place, or a region rule left out
    }
    kind[k] = Added;
    toRead.push_back(k);
  }
  if (!started) return false;
  const unsigned e = j;
  const unsigned m = e - b;

  // The changed and new texts are read together into rules of their own.
  std::vector<std::unique_ptr<TRule>> fresh;
  std::vector<TRule*> ruleOfPiece(count, nullptr);
  if (!toRead.empty()) {
    if (!readPiecesApart(*this, pieces, toRead, file, fresh)) return false;
    std::unordered_set<std::string> newIds;
    for (std::size_t i = 0; i < toRead.size(); ++i) {
      const std::size_t k = toRead[i];
      TRule& r = *fresh[i];
      if (kind[k] == Changed ? r.ruleid != rules[oldOf[k]]->ruleid
                             : rulelookup.count(r.ruleid) || !newIds.insert(r.ruleid).second)
        return false;
      r.setParseText();
      r.line = pieces[k].line;
      r.sourcetext.assign(pieces[k].text.data(), pieces[k].text.size());
      r.sourcesetting = setting;
      r.sourcescore = r.score;
      ruleOfPiece[k] = &r;
    }
  }
  for (std::size_t k = 0; k < count; ++k)
    if (kind[k] == Unchanged) ruleOfPiece[k] = rules[oldOf[k]].get();

  // The group of each region rule; those groups hold region rules only.
  if (groupindexed != parsegroups.size()) indexParseGroups();
  const unsigned groups = static_cast<unsigned>(parsegroups.size());
  const unsigned kept = n - m;
  std::vector<unsigned> groupOf(m, kGone);
  std::vector<unsigned char> regionGroup(groups, 0);
  for (unsigned g = 0; g < groups; ++g) {
    const std::vector<unsigned>& members = parsegroups[g]->trules;
    std::size_t inside = 0;
    for (unsigned t : members)
      if (t >= b && t < e) {
        if (groupOf[t - b] != kGone) return false;
        groupOf[t - b] = g;
        ++inside;
      }
    if (inside == 0) continue;
    if (inside != members.size()) return false;
    regionGroup[g] = 1;
  }
  for (unsigned g : groupOf)
    if (g == kGone) return false;

  // Nothing is refused from here on. Rules stored by the text are numbered
  // n + k until the end.
  if (!rulefaillist.empty() || !rulewatches.empty() || !rulefilters.empty())
    for (unsigned r = b; r < e; ++r) {
      rulefaillist.erase(rules[r]->ruleid);
      rulewatches.erase(rules[r]->ruleid);
      rulefilters.erase(rules[r]->rulename);
    }
  // Members of groups that hold new rules only (a group taken back or made)
  // get their final numbers, kept + k; in other groups new rules are
  // numbered n + k until the end, apart from the old numbers below n.
  auto ruleAt = [&](unsigned number, bool final) -> const TRule& {
    if (final) return *ruleOfPiece[number - kept];
    return number < n ? *rules[number] : *ruleOfPiece[number - n];
  };
  auto sameClass = [&](const TRule& r, const ParseGroup& g, bool final) {
    return !g.trules.empty() && r.src_lhs == g.src_lhs && r.src_rhs == g.src_rhs &&
           r.skips == g.skips && r.parseText() == ruleAt(g.trules.front(), final).parseText();
  };
  struct NewGroup {
    unsigned old = kGone;  // the emptied group taken back, or
    std::unique_ptr<ParseGroup> made;  // a group made anew
    std::size_t key = 0;
  };
  std::vector<NewGroup> made;
  std::unordered_map<std::size_t, std::vector<std::size_t>> madeByKey;  // groups made anew
  std::vector<unsigned char> takenBack(groups, 0);
  std::unordered_map<unsigned, std::size_t> emptiedKey;  // emptied group -> key of its class
  std::vector<unsigned> joined;  // groups not taken back that new rules joined
  auto findMade = [&](const TRule& rule, std::size_t key) -> ParseGroup* {
    if (madeByKey.empty()) return nullptr;
    if (auto it = madeByKey.find(key); it != madeByKey.end())
      for (std::size_t i : it->second)
        if (sameClass(rule, *made[i].made, true)) return made[i].made.get();
    return nullptr;
  };
  auto makeGroup = [&](const TRule& rule, std::size_t key, unsigned number) {
    NewGroup group;
    group.made = std::make_unique<ParseGroup>(rule, number);
    group.key = key;
    madeByKey[key].push_back(made.size());
    made.push_back(std::move(group));
  };
  for (std::size_t k = 0; k < count; ++k) {
    TRule& rule = *ruleOfPiece[k];
    const unsigned number = n + static_cast<unsigned>(k);
    const unsigned final = kept + static_cast<unsigned>(k);
    if (kind[k] != Added) {
      const unsigned g = groupOf[oldOf[k] - b];
      std::vector<unsigned>& members = parsegroups[g]->trules;
      eraseNumber(members, oldOf[k]);
      if (members.empty()) emptiedKey[g] = rules[oldOf[k]]->groupKey();
    }
    if (kind[k] == Unchanged) {
      const unsigned g = groupOf[oldOf[k] - b];
      ParseGroup& own = *parsegroups[g];
      if (!own.trules.empty()) {
        own.trules.push_back(takenBack[g] ? final : number);
        if (rule.score > own.score) own.score = rule.score;
        if (!takenBack[g]) joined.push_back(g);
        continue;
      }
      if (ParseGroup* group = findMade(rule, rule.groupKey())) {
        group->trules.push_back(final);
        if (rule.score > group->score) group->score = rule.score;
        continue;
      }
      if (own.type != rule.type) {
        makeGroup(rule, rule.groupKey(), final);
        continue;
      }
      // The class's new group is its emptied old one, taken back.
      own.trules.assign(1, final);
      own.score = rule.score;
      takenBack[g] = 1;
      NewGroup back;
      back.old = g;
      made.push_back(std::move(back));
      continue;
    }
    const std::size_t key = rule.groupKey();
    if (auto it = groupindex.find(key); it != groupindex.end()) {
      bool found = false;
      for (unsigned g : it->second)
        if (g < groups && sameClass(rule, *parsegroups[g], takenBack[g] != 0)) {
          ParseGroup& group = *parsegroups[g];
          group.trules.push_back(takenBack[g] ? final : number);
          if (rule.score > group.score) group.score = rule.score;
          if (!takenBack[g]) joined.push_back(g);
          found = true;
          break;
        }
      if (found) continue;
    }
    if (ParseGroup* group = findMade(rule, key)) {
      group->trules.push_back(final);
      if (rule.score > group->score) group->score = rule.score;
      continue;
    }
    makeGroup(rule, key, final);
  }

  // Rules: those outside the region close up, the text's rules follow.
  auto ruleNumber = [&](unsigned r) {
    return r < b ? r : r < e ? kGone : r < n ? r - m : kept + (r - n);
  };
  std::vector<std::unique_ptr<TRule>> nextRules;
  nextRules.reserve(kept + count);
  for (unsigned r = 0; r < b; ++r) nextRules.push_back(std::move(rules[r]));
  for (unsigned r = e; r < n; ++r) nextRules.push_back(std::move(rules[r]));
  {
    std::size_t i = 0;
    for (std::size_t k = 0; k < count; ++k)
      nextRules.push_back(kind[k] == Unchanged ? std::move(rules[oldOf[k]]) : std::move(fresh[i++]));
  }
  const bool rulesMoved = e != n || count != m;

  // Groups: the living ones in their order, then the new ones in the order
  // they were made.
  std::vector<unsigned> groupNumber(groups, kGone);
  std::vector<std::unique_ptr<ParseGroup>> nextGroups;
  nextGroups.reserve(groups + made.size());
  std::vector<unsigned> erased;
  for (unsigned g = 0; g < groups; ++g) {
    if (takenBack[g]) continue;
    if (parsegroups[g]->trules.empty()) {
      erased.push_back(g);
      continue;
    }
    groupNumber[g] = static_cast<unsigned>(nextGroups.size());
    nextGroups.push_back(std::move(parsegroups[g]));
  }
  std::vector<unsigned> madeNumber(made.size(), kGone);
  for (std::size_t i = 0; i < made.size(); ++i) {
    const unsigned number = static_cast<unsigned>(nextGroups.size());
    if (made[i].old != kGone) {
      groupNumber[made[i].old] = number;
      nextGroups.push_back(std::move(parsegroups[made[i].old]));
    } else {
      madeNumber[i] = number;
      nextGroups.push_back(std::move(made[i].made));
    }
  }
  bool groupsMoved = false;
  for (unsigned g = 0; g < groups && !groupsMoved; ++g)
    groupsMoved = groupNumber[g] != kGone && groupNumber[g] != g;

  // Members.
  auto renumberMembers = [&](ParseGroup& group) {
    for (unsigned& t : group.trules) t = ruleNumber(t);
  };
  if (rulesMoved) {
    for (unsigned g = 0; g < groups; ++g)
      if (groupNumber[g] != kGone && !takenBack[g]) renumberMembers(*nextGroups[groupNumber[g]]);
  } else {
    std::sort(joined.begin(), joined.end());
    joined.erase(std::unique(joined.begin(), joined.end()), joined.end());
    for (unsigned g : joined)
      if (groupNumber[g] != kGone) renumberMembers(*nextGroups[groupNumber[g]]);
  }

  // Rule IDs.
  if (rulesMoved) {
    std::vector<unsigned> pieceOf(m, kGone);
    for (std::size_t k = 0; k < count; ++k)
      if (oldOf[k] != kGone) pieceOf[oldOf[k] - b] = static_cast<unsigned>(k);
    for (auto& entry : rulelookup) {
      const unsigned v = entry.second;
      entry.second = v < b ? v : v < e ? kept + pieceOf[v - b] : v < n ? v - m : v;
    }
  }
  for (std::size_t k = 0; k < count; ++k)
    if (kind[k] == Added) {
      const TRule& r = *nextRules[kept + k];
      rulelookup[r.ruleid] = static_cast<unsigned>(kept + k);
      ruleids[r.rulename].insert(r.ruleindex);
    }

  // Group indices: first source element and key.
  auto listOf = [&](const ParseGroup& group) -> std::vector<unsigned>& {
    const std::string first = group.src_rhs.empty() ? std::string() : group.src_rhs.front();
    return (group.type == TRule::PHRASE ? rulefinder : srclexicon)[first];
  };
  auto dropIfEmpty = [&](const ParseGroup& group) {
    auto& index = group.type == TRule::PHRASE ? rulefinder : srclexicon;
    auto it = index.find(group.src_rhs.empty() ? std::string() : group.src_rhs.front());
    if (it != index.end() && it->second.empty()) index.erase(it);
  };
  if (!groupsMoved) {
    for (unsigned g : erased) {
      eraseNumber(listOf(*parsegroups[g]), g);
      dropIfEmpty(*parsegroups[g]);
      if (auto it = groupindex.find(emptiedKey[g]); it != groupindex.end()) {
        eraseNumber(it->second, g);
        if (it->second.empty()) groupindex.erase(it);
      }
    }
  } else {
    for (auto* index : {&srclexicon, &rulefinder})
      for (auto it = index->begin(); it != index->end();) {
        renumberList(it->second, groupNumber);
        if (it->second.size() > 1) std::sort(it->second.begin(), it->second.end());
        it = it->second.empty() ? index->erase(it) : std::next(it);
      }
    for (auto it = groupindex.begin(); it != groupindex.end();) {
      renumberList(it->second, groupNumber);
      if (it->second.size() > 1) std::sort(it->second.begin(), it->second.end());
      it = it->second.empty() ? groupindex.erase(it) : std::next(it);
    }
  }
  for (std::size_t i = 0; i < made.size(); ++i) {
    if (made[i].old != kGone) continue;
    const ParseGroup& group = *nextGroups[madeNumber[i]];
    insertSorted(listOf(group), madeNumber[i]);
    insertSorted(groupindex[made[i].key], madeNumber[i]);
  }

  rules = std::move(nextRules);
  parsegroups = std::move(nextGroups);
  groupindexed = parsegroups.size();
  ++rulestoregeneration;
  added = static_cast<int>(count) - static_cast<int>(m);
  ++reusingloads;
  return true;
}

void TransferEngine::indexParseGroups() {
  groupindex.clear();
  for (std::size_t g = 0; g < parsegroups.size(); ++g) {
    const ParseGroup& group = *parsegroups[g];
    if (group.trules.empty() || group.trules.front() >= rules.size() ||
        !rules[group.trules.front()])
      continue;
    groupindex[ParseGroup::key(*rules[group.trules.front()])].push_back(static_cast<unsigned>(g));
  }
  groupindexed = parsegroups.size();
}

int TransferEngine::findParseGroup(const TRule& rule) {
  // The groups may have been changed behind the index (cleared, for one).
  if (groupindexed != parsegroups.size()) indexParseGroups();
  auto it = groupindex.find(ParseGroup::key(rule));
  if (it == groupindex.end()) return -1;
  // Groups emptied by replaced rules wait for compaction; they match
  // nothing.
  for (unsigned g : it->second)
    if (g < parsegroups.size() && parsegroups[g]->match(rule, *this)) return static_cast<int>(g);
  return -1;
}

int TransferEngine::loadIndexedEntries(const std::string& word) {
  if (srclexicon.count(word)) return 0;
  auto it = lexiconfiledb.find(word);
  if (it == lexiconfiledb.end()) return 0;
  // Taken out first: the entries are loaded once, whatever they hold.
  const std::string text = std::move(it->second);
  lexiconfiledb.erase(it);
  return addNewRule(text);
}

bool TransferEngine::deleteRule(unsigned number) {
  if (number >= rules.size() || !rules[number]) return false;
  removeRule(number);
  if (rulesloading == 0) compactRules();
  return true;
}

void TransferEngine::removeRule(unsigned number, bool replaced) {
  if (number >= rules.size() || !rules[number]) return;
  const TRule& rule = *rules[number];
  rulefaillist.erase(rule.ruleid);
  rulewatches.erase(rule.ruleid);
  rulefilters.erase(rule.rulename);
  if (!replaced) {
    if (auto it = rulelookup.find(rule.ruleid); it != rulelookup.end() && it->second == number)
      rulelookup.erase(it);
    if (auto it = ruleids.find(rule.rulename); it != ruleids.end()) {
      it->second.erase(rule.ruleindex);
      if (it->second.empty()) ruleids.erase(it);
    }
  }

  // The group that holds the rule is one of those with the rule's key.
  auto holds = [number](const ParseGroup& g) {
    return std::find(g.trules.begin(), g.trules.end(), number) != g.trules.end();
  };
  ParseGroup* holder = nullptr;
  if (groupindexed != parsegroups.size()) indexParseGroups();
  {
    if (auto it = groupindex.find(ParseGroup::key(rule)); it != groupindex.end())
      for (unsigned g : it->second)
        if (g < parsegroups.size() && holds(*parsegroups[g])) {
          holder = parsegroups[g].get();
          break;
        }
  }
  if (!holder) {
    for (auto& g : parsegroups)
      if (holds(*g)) {
        holder = g.get();
        break;
      }
  }
  if (holder) holder->trules.erase(std::find(holder->trules.begin(), holder->trules.end(), number));

  rules[number].reset();
  ++removedrules;
  ++rulestoregeneration;
}

void TransferEngine::compactRules() {
  if (removedrules == 0) return;
  std::vector<unsigned> renumber(rules.size(), kGone);
  unsigned next = 0;
  for (std::size_t n = 0; n < rules.size(); ++n)
    if (rules[n]) renumber[n] = next++;
  rules.erase(std::remove(rules.begin(), rules.end(), nullptr), rules.end());
  ++rulestoregeneration;
  for (auto& entry : rulelookup)
    if (entry.second < renumber.size()) entry.second = renumber[entry.second];

  std::vector<unsigned> regroup(parsegroups.size(), kGone);
  unsigned nextgroup = 0;
  for (std::size_t g = 0; g < parsegroups.size(); ++g) {
    renumberList(parsegroups[g]->trules, renumber);
    if (!parsegroups[g]->trules.empty()) regroup[g] = nextgroup++;
  }
  if (nextgroup != parsegroups.size()) {
    parsegroups.erase(
        std::remove_if(parsegroups.begin(), parsegroups.end(),
                       [](const std::unique_ptr<ParseGroup>& g) { return g->trules.empty(); }),
        parsegroups.end());
    // A word or category whose last group is gone is no longer listed: an
    // empty list would count as known.
    for (auto* index : {&srclexicon, &rulefinder})
      for (auto it = index->begin(); it != index->end();) {
        renumberList(it->second, regroup);
        it = it->second.empty() ? index->erase(it) : std::next(it);
      }
    indexParseGroups();
  }
  removedrules = 0;
}

bool TransferEngine::deleteRule(const std::string& id) {
  if (auto it = rulelookup.find(id); it != rulelookup.end()) return deleteRule(it->second);
  auto known = idsrcword.find(id);
  if (known == idsrcword.end()) return false;
  loadIndexedEntries(known->second);
  if (auto it = rulelookup.find(id); it != rulelookup.end()) return deleteRule(it->second);
  idsrcword.erase(id);
  return false;
}

void TransferEngine::deleteLastNRules(int n) {
  if (n <= 0 || static_cast<std::size_t>(n) > rules.size()) return;
  for (std::size_t i = rules.size() - static_cast<std::size_t>(n); i < rules.size(); ++i)
    removeRule(static_cast<unsigned>(i));
  if (rulesloading == 0) compactRules();
}

void TransferEngine::computeNonterms() {
  nonterms.clear();
  for (const auto& r : rules) nonterms.insert(r->src_lhs);
}

void TransferEngine::computeFirst() {
  curfirst.clear();
  for (const std::string& n : nonterms) curfirst[n].insert(n);
  for (const auto& r : rules)
    if (!r->src_rhs.empty() && nonterms.count(r->src_rhs.front()))
      curfirst[r->src_lhs].insert(r->src_rhs.front());
  for (bool grew = true; grew;) {
    grew = false;
    for (auto& [category, set] : curfirst) {
      std::vector<std::string> add;
      for (const std::string& b : set) {
        if (b == category) continue;
        auto it = curfirst.find(b);
        if (it == curfirst.end()) continue;
        for (const std::string& c : it->second)
          if (!set.count(c)) add.push_back(c);
      }
      for (std::string& c : add) grew = set.insert(std::move(c)).second || grew;
    }
  }
}

void TransferEngine::sortTransferRules() {
  for (auto& group : parsegroups) {
    std::vector<unsigned>& members = group->trules;
    if (members.size() < 2) continue;
    std::stable_sort(members.begin(), members.end(),
                     [this](unsigned a, unsigned b) { return rules[a]->score > rules[b]->score; });
  }
}
