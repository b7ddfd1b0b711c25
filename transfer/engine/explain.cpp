// transfer/engine/explain.cpp
// The `whytrans` explanation: the sentence is translated with an observer
// that notes where the pipeline fails; the derivations of the translations
// are read back from their tree texts. Everything the translation changes in
// the engine is put back afterwards.
#include "transfer/engine/explain.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "kernel/eBlock.h"
#include "kernel/equation.h"
#include "kernel/fStruc.h"
#include "kernel/fsRegs.h"
#include "transfer/engine/TransferEngine.h"
#include "transfer/engine/TranslationObserver.h"

namespace {

using Stage = TranslationObserver::Stage;
using UKernel::FSRegisters;
using UKernel::FStruc;
using Node = UKernel::FStruc::Node;

std::string location(const TRule& r) {
  if (r.file.empty()) return "(no rule file)";
  return r.file + ":" + std::to_string(r.line);
}

std::string ruleName(const TRule& r) { return r.ruleid + " (" + location(r) + ")"; }

std::string quotedWord(const std::string& w) { return "\"" + w + "\""; }

std::vector<std::string> splitWords(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// The lexical transfer stage runs the same transfer block; the last return is only reached for a
// value outside the enum.
const UKernel::EBlockMain& groupBlock(const TRule& r, Stage stage) {
  switch (stage) {
    case Stage::Parse:
      return r.parseeb;
    case Stage::Transfer:
    case Stage::LexicalTransfer:
      return r.transfereb;
    case Stage::Generation:
      return r.geneb;
    case Stage::Constraint:
      return r.constrainteb;
    case Stage::Fill:
      return r.filleb;
  }
  return r.parseeb;
}

const char* groupName(Stage stage) {
  switch (stage) {
    case Stage::Parse:
      return "parse";
    case Stage::Transfer:
    case Stage::LexicalTransfer:
      return "transfer";
    case Stage::Generation:
      return "generation";
    case Stage::Constraint:
      return "constraint";
    case Stage::Fill:
      return "fill";
  }
  return "parse";
}

// Register names as the rule file writes them for the group.
std::string registerName(Stage stage, const TRule& r, unsigned i) {
  // Parse registers are X0, X1, ...; in a transfer group the registers above tgt_rhs_total are the
  // source side, so with a total of 2, register 3 is X0, while registers 0 to 2 are Y0 to Y2;
  // every other stage names Y registers.
  if (stage == Stage::Parse) return "X" + std::to_string(i);
  const unsigned m = r.tgt_rhs_total;
  if (stage == Stage::Transfer && i > m) return "X" + std::to_string(i - m - 1);
  return "Y" + std::to_string(i);
}

// The first equation (or disjunctive block) of `block` that fails when the
// equations run in order on `regs`; `regs` is then left as it was just
// before that equation ran. Null when every equation holds.
const UKernel::_EBlockBase* firstFailing(const UKernel::_EBlockBase& block, FSRegisters& regs) {
  // A plain equation, a main block holding one equation, or a disjunction runs as one unit: it is
  // run on the registers, and on failure they are put back as they were.
  const auto* main = dynamic_cast<const UKernel::EBlockMain*>(&block);
  const bool single = !main || main->readEquation() ||
                      dynamic_cast<const UKernel::EBlockOr*>(&block) ||
                      dynamic_cast<const UKernel::EBlockEor*>(&block);
  if (single) {
    FSRegisters before = regs;
    if (block.run(regs)) return nullptr;
    regs = std::move(before);
    return &block;
  }
  // Otherwise the sub-blocks run in order on the same registers, so the ones that hold leave their
  // changes for the next.
  for (std::size_t i = 0; i < block.numBlocks(); ++i)
    if (const UKernel::_EBlockBase* failing = firstFailing(block.block(i), regs)) return failing;
  return nullptr;
}

// The node reached from the root of `fs` by the features of `path`; null
// when the structure has no such path.
const Node* nodeAt(const FStruc& fs, const UKernel::Path& path) {
  const Node* n = fs.root();
  for (const UKernel::Feature& f : path) {
    // A value node has no features below it, so a path going on past one has nowhere to go.
    if (!n || n->data.isValue()) return nullptr;
    n = n->find(UKernel::Feature(f.name));
  }
  return n;
}

// A structure or value on one line, as the kernel writes it.
std::string oneLine(const FStruc& fs, const Node* n) {
  std::ostringstream os;
  if (n->data.isValue()) {
    os << fs.value(n);
    return os.str();
  }
  // The one-line form comes from switching the global indent flag off for this one print and
  // setting it back.
  const FStruc sub(fs, n);
  const bool indent = FStruc::indentPrint;
  FStruc::indentPrint = false;
  os << sub;
  FStruc::indentPrint = indent;
  return os.str();
}

// Where two structures that do not unify clash: the deepest pair of nodes
// under common features that does not unify. `at` receives the features
// below the two starting nodes.
void findClash(const FStruc& fa, const Node*& a, const FStruc& fb, const Node*& b,
               std::vector<std::string>& at) {
  for (;;) {
    // At each level the first daughter of a that b also has and that does not unify is followed;
    // the walk stops at a value or when every shared daughter unifies. If (agr num) is sg in one
    // and pl in the other, at gets agr and num.
    if (a->data.isValue() || b->data.isValue()) return;
    bool deeper = false;
    for (std::size_t i = 0; i < a->size() && !deeper; ++i) {
      const Node* da = a->daughter(i);
      const Node* db = b->find(da->data);
      if (!db || fa.unifiable(da, fb, db)) continue;
      at.push_back(da->data.name.read());
      a = da;
      b = db;
      deeper = true;
    }
    if (!deeper) return;
  }
}

// Writes a register and features as "(X1 agr num)", with the features found below added at the
// end.
std::string pathText(const std::string& reg, const UKernel::Path& path,
                     const std::vector<std::string>& below = {}) {
  std::ostringstream os;
  os << "(" << reg;
  for (const UKernel::Feature& f : path) os << " " << f.name.read();
  for (const std::string& f : below) os << " " << f;
  os << ")";
  return os.str();
}

// What failed in one equation, on the registers it ran on.
std::string clashText(Stage stage, const TRule& r, const UKernel::_Equation& eq,
                      const FSRegisters& regs) {
  const UKernel::FSPath& left = eq.readLFSPath();
  // A register index past the registers gives no text.
  if (left.fsIdx >= regs.size()) return "";
  const std::string lreg = registerName(stage, r, left.fsIdx);
  const FStruc& lfs = regs[left.fsIdx];
  const Node* l = nodeAt(lfs, left.path);
  // An equation with a path on both sides reports a missing value on either side, or else the
  // deepest clash between the two.
  if (const auto* e1 = dynamic_cast<const UKernel::_EquType1*>(&eq)) {
    const UKernel::FSPath& right = e1->readRFSPath();
    if (right.fsIdx >= regs.size()) return "";
    const std::string rreg = registerName(stage, r, right.fsIdx);
    const FStruc& rfs = regs[right.fsIdx];
    const Node* rn = nodeAt(rfs, right.path);
    if (!l) return "  " + pathText(lreg, left.path) + " has no value\n";
    if (!rn) return "  " + pathText(rreg, right.path) + " has no value\n";
    std::vector<std::string> below;
    findClash(lfs, l, rfs, rn, below);
    return "  clash: " + pathText(lreg, left.path, below) + " is " + oneLine(lfs, l) + ", " +
           pathText(rreg, right.path, below) + " is " + oneLine(rfs, rn) + "\n";
  }
  // An equation with a value on the right reports what the path holds against the value it wants.
  if (const auto* e2 = dynamic_cast<const UKernel::_EquType2*>(&eq)) {
    std::ostringstream wanted;
    wanted << e2->readValue();
    if (!l)
      return "  " + pathText(lreg, left.path) + " has no value, the equation wants " +
             wanted.str() + "\n";
    return "  clash: " + pathText(lreg, left.path) + " is " + oneLine(lfs, l) +
           ", the equation wants " + wanted.str() + "\n";
  }
  if (!l) return "  " + pathText(lreg, left.path) + " has no value\n";
  return "  " + pathText(lreg, left.path) + " is " + oneLine(lfs, l) + "\n";
}

// The failing equation of a group that failed, with what clashed in it.
std::string failureDetail(Stage stage, const TRule& r, const FSRegisters& failedOn) {
  // The registers are copied because finding the failing equation runs equations on them.
  FSRegisters regs = failedOn;
  const UKernel::_EBlockBase* failing = firstFailing(groupBlock(r, stage), regs);
  if (!failing) return "";
  const bool target = stage != Stage::Parse;
  std::string text =
      "  failing equation: " + r.equationText(*failing, target, stage == Stage::Transfer) + "\n";
  const auto* main = dynamic_cast<const UKernel::EBlockMain*>(failing);
  // A disjunctive block has no single equation to show a clash for.
  const UKernel::_Equation* eq = main ? main->readEquation() : nullptr;
  if (eq)
    text += clashText(stage, r, *eq, regs);
  else
    text += "  no alternative of the block holds\n";
  return text;
}

// Notes what fails while one sentence is translated.
class Recorder final : public TranslationObserver {
 public:
  Recorder(TransferEngine& engine, std::vector<std::string> words)
      : e(engine), words_(std::move(words)) {}

  // Set once parsing is over, so later parse-stage failures, while transfer builds a tree's
  // structures, count as the stop instead of the closest parse.
  bool transferring = false;  // parsing is over

  void equationsFailed(Stage stage, const TRule& rule, int start, int end,
                       const FSRegisters& regs) override {
    if (stage == Stage::Parse && !transferring) {
      // The failure that came closest to a complete parse: the widest span,
      // the first of equal width.
      if (end - start <= parseWidth) return;
      parseWidth = end - start;
      parseFailure = heading(stage, rule, start, end) + failureDetail(stage, rule, regs);
      return;
    }
    if (stage == Stage::LexicalTransfer) {
      // Only the latest failure of each lexical rule is kept; leafWithoutWord reads these.
      lexicalFailures[rule.ruleid] =
          heading(stage, rule, start, end) + failureDetail(stage, rule, regs);
      return;
    }
    // After parsing, only the first failure of any other kind is kept as the stop.
    if (!stop.empty()) return;
    if (stage == Stage::Parse)
      stop = "a parse tree's structures cannot be built: " + heading(stage, rule, start, end) +
             failureDetail(stage, rule, regs);
    else
      stop = heading(stage, rule, start, end) + failureDetail(stage, rule, regs);
  }

  void ruleRefused(const TRule& rule, int start, int end, int allowedIndex, bool lexical) override {
    if (!stop.empty()) return;
    std::string what = lexical ? "lexical rule " : "transfer rule ";
    what += ruleName(rule);
    // A lexical rule with a source position names the word; one without names nothing; a phrase
    // rule names its span.
    if (lexical && start >= 0)
      what += " for word " + wordText(start);
    else if (!lexical)
      what += span(start, end);
    if (allowedIndex < 0)
      stop = what + " is on the fail list\n";
    else
      stop = what + " is kept out by the one-time filter " + rule.rulename + "," +
             std::to_string(allowedIndex) + "\n";
  }

  void unknownWord(const std::string& word, int wordindex, unsigned firstRule) override {
    // The lookup text is taken at the moment of the call, from the lexicon and literals as they
    // are then.
    Unknown u{word, wordindex, firstRule, lookupText(word)};
    unknowns.push_back(std::move(u));
  }

  void leafWithoutWord(const Constituent& leaf) override {
    if (!stop.empty()) return;
    std::vector<unsigned> tried;
    // A leaf in transfer status has a source word: the entries tried are the members of its
    // lexical group whose target category is the leaf's. Otherwise every non-phrase rule whose
    // source category is the leaf's is tried.
    if (leaf.status == Constituent::TRANSFER) {
      stop = "no target word for " + leaf.type + " from word " + wordText(leaf.srcindex) + "\n";
      if (leaf.lexrule < e.parsegroups.size())
        for (unsigned n : e.parsegroups[leaf.lexrule]->trules)
          if (e.rules[n]->tgt_lhs == leaf.type) tried.push_back(n);
      if (tried.empty())
        stop += "  none of its lexical entries has the target category " + leaf.type + "\n";
    } else {
      stop = "no target word for the target category " + leaf.type +
             ", which no source word is aligned with\n";
      for (unsigned n = 0; n < e.rules.size(); ++n)
        if (e.rules[n] && e.rules[n]->type != TRule::PHRASE && e.rules[n]->src_lhs == leaf.type)
          tried.push_back(n);
      if (tried.empty()) stop += "  no lexical entry has the category " + leaf.type + "\n";
    }
    // Each tried rule that failed as a target word adds its recorded failure under the stop.
    for (unsigned n : tried) {
      auto failed = lexicalFailures.find(e.rules[n]->ruleid);
      if (failed != lexicalFailures.end()) stop += failed->second;
    }
  }

  struct Unknown {
    std::string word;
    int index;
    unsigned firstRule;
    std::string lookup;
  };
  std::vector<Unknown> unknowns;
  int parseWidth = 0;
  std::string parseFailure;
  std::string stop;  // the first failure after parsing that ended a transfer tree
  std::map<std::string, std::string> lexicalFailures;  // rule ID -> its last failure

  std::string wordText(int index) const {
    // Words are numbered from 1: index 0 in "the dog" gives 1 "the"; an index out of range gives
    // the number only.
    std::string text = std::to_string(index + 1);
    if (index >= 0 && static_cast<std::size_t>(index) < words_.size())
      text += " " + quotedWord(words_[static_cast<std::size_t>(index)]);
    return text;
  }

  std::string span(int start, int end) const {
    // Start 0 and end 2 in "the dog" give over words 1-2 "the dog"; the -1 positions of
    // target-side stages give no text.
    if (start < 0 || end <= start) return "";
    std::string text = " over words " + std::to_string(start + 1) + "-" + std::to_string(end);
    std::string covered;
    for (int i = start; i < end && static_cast<std::size_t>(i) < words_.size(); ++i)
      covered += (i > start ? " " : "") + words_[static_cast<std::size_t>(i)];
    return text + " " + quotedWord(covered);
  }

 private:
  std::string heading(Stage stage, const TRule& rule, int start, int end) const {
    return std::string(groupName(stage)) + " equations of " + ruleName(rule) + " fail" +
           span(start, end) + "\n";
  }

  // How the word went through lookup before it was taken as unknown.
  std::string lookupText(const std::string& word) const {
    std::vector<std::string> steps;
    steps.push_back(e.literals.count(word) ? "a grammar literal only" : "not a grammar literal");
    auto groups = e.srclexicon.find(word);
    if (groups == e.srclexicon.end() || groups->second.empty()) {
      steps.push_back(e.lexiconfiledb.count(word) ? "entries in the lexicon index"
                                                  : "no lexical entry loaded or indexed");
    } else {
      std::string ids;
      for (unsigned g : groups->second)
        if (g < e.parsegroups.size() && !e.parsegroups[g]->trules.empty())
          ids += " " + e.rules[e.parsegroups[g]->trules[0]]->ruleid;
      steps.push_back("lexical entries that do not fit here:" + ids);
    }
    steps.push_back(e.morphtype == TransferEngine::OFF ? "no morphology server"
                                                       : "no analysis from the morphology server");
    std::string text;
    for (std::size_t i = 0; i < steps.size(); ++i) text += (i ? "; " : "") + steps[i];
    return text;
  }

  TransferEngine& e;
  std::vector<std::string> words_;
};

// --- Derivations read back from tree texts ---

struct TreeNode {
  std::string label;  // rule ID, or LITERAL
  bool leaf = false;
  std::string word;
  std::vector<TreeNode> children;
};

// Reads one node of a tree text: "(ID child ...)" or "(ID 'word')".
bool readNode(const std::string& t, std::size_t& i, TreeNode& node) {
  auto skip = [&]() {
    while (i < t.size() && t[i] == ' ') ++i;
  };
  skip();
  if (i >= t.size() || t[i] != '(') return false;
  ++i;
  // The label runs to the next space; a node with no space after its label cannot be read.
  const std::size_t labelEnd = t.find(' ', i);
  if (labelEnd == std::string::npos) return false;
  node.label = t.substr(i, labelEnd - i);
  // With source positions the label of a leaf ends in ":" + position.
  if (const std::size_t colon = node.label.find(':'); colon != std::string::npos)
    node.label.erase(colon);
  i = labelEnd;
  skip();
  if (i < t.size() && t[i] == '\'') {
    // The word runs to the quote that closes the leaf.
    std::size_t close = t.find("')", i + 1);
    if (close == std::string::npos) return false;
    node.leaf = true;
    node.word = t.substr(i + 1, close - i - 1);
    // Reading goes on after the closing quote and parenthesis.
    i = close + 2;
    return true;
  }
  // Children are read until the closing parenthesis; text that ends first makes the whole read
  // fail.
  while (true) {
    skip();
    if (i >= t.size()) return false;
    if (t[i] == ')') {
      ++i;
      return true;
    }
    TreeNode child;
    if (!readNode(t, i, child)) return false;
    node.children.push_back(std::move(child));
  }
}

class DerivationWriter {
 public:
  DerivationWriter(const TransferEngine& engine, const std::set<std::string>& madeForUnknown)
      : e(engine), unknownEntries(madeForUnknown) {}

  std::string write(const std::string& tree) const {
    std::size_t i = 0;
    TreeNode top;
    // Every tree text but a lexical-only one wraps its top node in one more
    // pair of parentheses.
    const bool wrapped = tree.size() > 1 && tree[0] == '(' && tree[1] == '(';
    if (wrapped) ++i;
    // A text that cannot be read is shown as it is instead of a derivation.
    if (!readNode(tree, i, top)) return "  (tree text not readable: " + tree + ")\n";
    std::string out;
    writeNode(top, 1, out);
    return out;
  }

 private:
  void writeNode(const TreeNode& node, int depth, std::string& out) const {
    out += std::string(static_cast<std::size_t>(depth) * 2, ' ');
    // A LITERAL node is a word put in the translation without a rule.
    if (node.label == "LITERAL") {
      out += "inserted word " + quotedWord(node.word) + "\n";
      return;
    }
    out += node.label;
    const TRule* r = nullptr;
    // The label is looked up as a rule ID; a label with no rule is written with no location.
    if (auto found = e.rulelookup.find(node.label); found != e.rulelookup.end())
      r = e.rules[found->second].get();
    if (r)
      out += " " + (unknownEntries.count(r->ruleid) ? std::string("(made for an unknown word)")
                                                    : location(*r));
    if (node.leaf) {
      std::string source;
      // A leaf shows the rule's source words joined against the word it gave.
      if (r)
        for (std::size_t k = 0; k < r->src_rhs.size(); ++k)
          source += (k ? " " : "") + r->src_rhs[k];
      out += " " + quotedWord(source) + " -> " + quotedWord(node.word);
    }
    out += "\n";
    for (const TreeNode& child : node.children) writeNode(child, depth + 1, out);
  }

  const TransferEngine& e;
  const std::set<std::string>& unknownEntries;
};

// Takes the parts of the engine a translation changes and gives them back:
// the chart, the records of the sentence, the rules and lexicon index
// entries loaded for it, the rule debugging lists (deleting a rule edits
// them) and the debug switches, which are off while it runs.
class EngineState {
 public:
  explicit EngineState(TransferEngine& engine) : e(engine) {
    // The engine's chart goes into this object, and the engine takes this object's fresh members,
    // so the translation runs on an empty chart with topparse -1.
    swapChart();
    rulecount = e.rules.size();
    unknowns = e.unknowns;
    counters = {e.fromtotal,   e.fromgrammar, e.fromlexicon,
                e.fromunknown, e.frommorph,   e.fromcompounds};
    toprule = e.toprule;
    transtype = e.transtype;
    compoundsonly = e.compoundsonly;
    lexiconfiledb = e.lexiconfiledb;
    poslexicondb = e.poslexicondb;
    idsrcword = e.idsrcword;
    morphtrans = e.morphtrans;
    morphcache = e.morphcache;
    nonterms = e.nonterms;
    first = e.first;
    curfirst = e.curfirst;
    openclass = e.openclass;
    topNode = e.topNode;
    rulefaillist = e.rulefaillist;
    rulefilters = e.rulefilters;
    // Swapping leaves the engine with no watched rules, so advanceArc never pauses for step
    // debugging during the explanation.
    rulewatches.swap(e.rulewatches);  // no pauses at watched rules
    debugs = {e.parsedebug, e.traversedebug, e.transferdebug, e.fsdebug,      e.filldebug,
              e.stepdebug,  e.minimaldebug,  e.enginedebug,   e.attemptdebug, e.lmdebug};
    debug = e.debug;
    e.parsedebug = e.traversedebug = e.transferdebug = e.fsdebug = e.filldebug = e.stepdebug =
        e.minimaldebug = e.enginedebug = e.attemptdebug = e.lmdebug = false;
    e.debug = 0;
    // The explanation always translates as a sentence, whatever translation type was set.
    e.transtype = TransferEngine::SENTENCE;
  }

  ~EngineState() {
    // The recorder is destroyed before this object in explainTranslation, so the engine must not
    // keep pointing at it.
    e.observer = nullptr;
    // The explanation's chart is emptied, then the swap gives the engine its own chart back and
    // leaves the empty members here.
    e.clear();
    swapChart();
    // Rules appended during the translation, such as those the unknown-word policy made, are
    // removed so the rule store ends as large as it began.
    if (e.rules.size() > rulecount)
      e.deleteLastNRules(static_cast<int>(e.rules.size() - rulecount));
    e.unknowns = std::move(unknowns);
    e.fromtotal = counters[0];
    e.fromgrammar = counters[1];
    e.fromlexicon = counters[2];
    e.fromunknown = counters[3];
    e.frommorph = counters[4];
    e.fromcompounds = counters[5];
    e.toprule = toprule;
    e.transtype = transtype;
    e.compoundsonly = compoundsonly;
    e.lexiconfiledb = std::move(lexiconfiledb);
    e.poslexicondb = std::move(poslexicondb);
    e.idsrcword = std::move(idsrcword);
    e.morphtrans = std::move(morphtrans);
    e.morphcache = std::move(morphcache);
    e.nonterms = std::move(nonterms);
    e.first = std::move(first);
    e.curfirst = std::move(curfirst);
    e.openclass = std::move(openclass);
    e.topNode = std::move(topNode);
    e.rulefaillist = std::move(rulefaillist);
    e.rulefilters = std::move(rulefilters);
    e.rulewatches.swap(rulewatches);
    e.parsedebug = debugs[0];
    e.traversedebug = debugs[1];
    e.transferdebug = debugs[2];
    e.fsdebug = debugs[3];
    e.filldebug = debugs[4];
    e.stepdebug = debugs[5];
    e.minimaldebug = debugs[6];
    e.enginedebug = debugs[7];
    e.attemptdebug = debugs[8];
    e.lmdebug = debugs[9];
    e.debug = debug;
  }
  EngineState(const EngineState&) = delete;
  EngineState& operator=(const EngineState&) = delete;

 private:
  void swapChart() {
    std::swap(constituents, e.constituents);
    std::swap(arcs, e.arcs);
    std::swap(agenda, e.agenda);
    std::swap(treefs, e.treefs);
    std::swap(subtreefs, e.subtreefs);
    std::swap(tmpnodefs, e.tmpnodefs);
    std::swap(topparse, e.topparse);
    std::swap(sentlength, e.src_sentence_length);
    std::swap(builtfs, e.builtfs);
    std::swap(filled, e.filled);
    std::swap(addedliterals, e.addedliterals);
    std::swap(sentfss, e.sentfss);
    std::swap(arcsexpecting, e.arcsexpecting);
    std::swap(skippingarcs, e.skippingarcs);
    std::swap(activearcsbyend, e.activearcsbyend);
    std::swap(predictedarcs, e.predictedarcs);
    std::swap(phraseconstituents, e.phraseconstituents);
    std::swap(indexedarcs, e.indexedarcs);
    std::swap(indexedconstituents, e.indexedconstituents);
  }

  TransferEngine& e;
  // The chart.
  std::vector<std::unique_ptr<Constituent>> constituents;
  std::vector<std::unique_ptr<Arc>> arcs;
  std::vector<int> agenda;
  std::map<std::string, UKernel::FStruc> treefs;
  std::map<std::string, TransferEngine::SubtreeFS> subtreefs;
  std::map<unsigned, UKernel::FStruc> tmpnodefs;
  int topparse = -1;
  int sentlength = 0;
  bool builtfs = true;
  bool filled = true;
  bool addedliterals = false;
  std::vector<UKernel::FStruc> sentfss;
  decltype(TransferEngine::arcsexpecting) arcsexpecting;
  decltype(TransferEngine::skippingarcs) skippingarcs;
  decltype(TransferEngine::activearcsbyend) activearcsbyend;
  decltype(TransferEngine::predictedarcs) predictedarcs;
  decltype(TransferEngine::phraseconstituents) phraseconstituents;
  std::size_t indexedarcs = 0;
  std::size_t indexedconstituents = 0;
  // Records, rules and lists.
  std::size_t rulecount = 0;
  std::map<std::string, int> unknowns;
  std::vector<int> counters;
  std::string toprule;
  TransferEngine::transtypes transtype = TransferEngine::SENTENCE;
  bool compoundsonly = false;
  decltype(TransferEngine::lexiconfiledb) lexiconfiledb;
  decltype(TransferEngine::poslexicondb) poslexicondb;
  decltype(TransferEngine::idsrcword) idsrcword;
  decltype(TransferEngine::morphtrans) morphtrans;
  decltype(TransferEngine::morphcache) morphcache;
  decltype(TransferEngine::nonterms) nonterms;
  decltype(TransferEngine::first) first;
  decltype(TransferEngine::curfirst) curfirst;
  decltype(TransferEngine::openclass) openclass;
  decltype(TransferEngine::topNode) topNode;
  decltype(TransferEngine::rulefaillist) rulefaillist;
  decltype(TransferEngine::rulefilters) rulefilters;
  decltype(TransferEngine::rulewatches) rulewatches;
  std::vector<bool> debugs;
  int debug = 0;
};

std::string topCategories(const TransferEngine& e) {
  std::string text;
  // Top categories S and SENT give "S or SENT"; with none the text is empty.
  for (const std::string& c : e.topNode) text += (text.empty() ? "" : " or ") + c;
  return text;
}

}  // namespace

std::string explainTranslation(TransferEngine& engine, const std::string& sentence) {
  std::vector<std::string> words = splitWords(sentence);
  std::string joined;
  for (std::string& w : words) {
    // The case policy is applied to the words shown and recorded; parse gets the sentence as it
    // came.
    w = engine.applyCasePolicy(w);
    joined += (joined.empty() ? "" : " ") + w;
  }
  std::ostringstream out;
  out << "whytrans: " << joined << "\n";
  // A sentence with no words gives only the heading and leaves the engine untouched.
  if (words.empty()) return out.str();

  // The state is made first so the translation gets a fresh chart and so it is destroyed last,
  // after the recorder.
  EngineState state(engine);
  Recorder recorder(engine, words);
  engine.observer = &recorder;
  // A parse counts only when it reports success and a top constituent was recorded.
  const bool parsed = engine.parse(sentence) != 0 && engine.topparse >= 0;
  recorder.transferring = true;
  std::vector<std::string> translations;
  std::vector<std::string> traces;
  if (parsed) engine.transfer(engine.topparse, translations, traces);
  engine.observer = nullptr;

  std::set<std::string> madeForUnknown;
  for (const Recorder::Unknown& u : recorder.unknowns) {
    out << "unknown word " << recorder.wordText(u.index) << ": " << u.lookup << "\n";
    std::string made;
    // The entries made for an unknown word are the non-phrase rules from its first rule on whose
    // only source word is that word; their IDs mark them in the derivations below.
    for (std::size_t n = u.firstRule; n < engine.rules.size(); ++n) {
      const TRule& r = *engine.rules[n];
      if (r.type == TRule::PHRASE || r.src_rhs.size() != 1 || r.src_rhs[0] != u.word) continue;
      madeForUnknown.insert(r.ruleid);
      made += " " + r.ruleid + " (" + quotedWord(r.src_rhs[0]) + " -> " +
              quotedWord(r.tgt_rhs.empty() ? "" : r.tgt_rhs[0]) + ")";
    }
    out << "  the unknown-word policy " << quotedWord(engine.unkpolicy) << " made"
        << (made.empty() ? " no entry" : made) << "\n";
  }

  if (!translations.empty()) {
    out << translations.size() << " complete translation" << (translations.size() == 1 ? "" : "s")
        << "\n";
    const DerivationWriter writer(engine, madeForUnknown);
    for (std::size_t i = 0; i < translations.size(); ++i) {
      out << "translation " << i << ": " << translations[i] << "\n";
      // A translation without a trace gets no derivation.
      if (i < traces.size()) out << writer.write(traces[i]);
    }
    return out.str();
  }

  out << "no complete translation\n";
  if (!parsed) {
    out << "no complete parse: no " << topCategories(engine) << " covers words 1-" << words.size()
        << "\n";
    if (!recorder.parseFailure.empty())
      out << recorder.parseFailure;
    else
      out << "no rule's parse equations failed: the rules do not combine the words' categories\n";
    // How far the parser got: the longest constituents it built.
    int longest = 0;
    // The longest span is taken over every constituent, seeded ones included; those whose category
    // starts with LIT- are then left out of the list, which can leave it empty.
    for (const auto& c : engine.constituents) longest = std::max(longest, c->end - c->start);
    std::string built;
    for (const auto& c : engine.constituents)
      if (c->end - c->start == longest && c->type.rfind("LIT-", 0) != 0)
        built += (built.empty() ? "" : "; ") + c->type + recorder.span(c->start, c->end);
    out << "longest constituents built: " << built << "\n";
    return out.str();
  }
  // The parse succeeded but transfer gave nothing: the stop says where the first tree failed, if
  // anything failed.
  const Constituent& top = *engine.constituents[static_cast<std::size_t>(engine.topparse)];
  out << "complete parse: " << top.type << recorder.span(top.start, top.end) << "\n";
  if (!recorder.stop.empty())
    out << recorder.stop;
  else
    out << "no transfer tree yields a translation within the engine's limits\n";
  return out.str();
}
