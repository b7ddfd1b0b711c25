// transfer/engine/transferSearch.cpp
// The transfer search: the parse trees of a chart constituent, the transfer
// trees of each parse tree, and the step that applies one transfer rule and
// lays out its target subtree. Every complete transfer tree is handed to the
// lexical stage, which chooses the target words and produces translations.
#include <cstddef>
#include <iostream>
#include <memory>
#include <set>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "kernel/fsRegs.h"
#include "kernel/symbol.h"
#include "transfer/engine/TransferEngine.h"

namespace {

// Register names, made once: every step names all its registers, and a
// symbol made from text is looked up in the kernel's dictionary each time.
const UKernel::Symbol& registerName(char side, std::size_t i) {
  // One list per side letter: 'X' names go in the first list and every other letter in the second.
  // A list only grows, so each name is built once and later calls reuse it.
  static std::vector<UKernel::Symbol> names[2];
  std::vector<UKernel::Symbol>& list = names[side == 'X' ? 0 : 1];
  while (list.size() <= i) list.emplace_back(std::string(1, side) + std::to_string(list.size()));
  return list[i];
}

// compare returns non-zero for a type shorter than four characters, so such a type is never
// literal.
bool isLiteral(const Constituent& c) { return c.type.compare(0, 4, "LIT-") == 0; }

// One call's search over parse trees and transfer trees. The chart
// constituents keep the odometers (current_arc, current_rule) and the state
// saved at each step; the call keeps the walkers and the target tree.
class TransferSearch {
 public:
  // Holds references only, so the engine and the call must outlive the search. In transfer it
  // lives for one statement.
  TransferSearch(TransferEngine& engine, TransferCall& call) : e(engine), c(call) {}

  // Drives the parse-tree odometer. For each tree it reads the tree off, finds its source
  // structure and walks its transfer trees, until the arcs wrap or a limit is reached.
  void run();

 private:
  // True when translimit is reached, when a translation exists and findalltrans is off, or when
  // attempts exceed limit. The last test and the translimit test apply only while uselimits is on.
  bool limitReached(unsigned attempts, unsigned limit) const;
  // Reads off the parse tree chosen by the current arcs; false when it
  // repeats a constituent below itself.
  void readOffTree();
  // Finds the structure of the whole tree in treefs under treepath, or builds and stores it there.
  // False when the parse equations fail.
  bool sourceStructure();
  // Clears the target tree and walkers, and resets the rule odometer and saved states of the
  // current tree's phrase constituents.
  void resetTransferSearch();
  // Walks the transfer-rule combinations of the current parse tree and passes each complete one to
  // the lexical stage.
  void transferTreeLoop();
  // Applies the current rule of source constituent S to the transfer constituent at the front of
  // transferwalker. False when the rule is refused or its equations fail.
  bool transferStep(unsigned S);
  // Turns the rule odometer from the last step taken and restores the saved state of the
  // constituent whose rule changed.
  void advanceTransfer();
  // Turns the arc odometer. False when every arc has wrapped back to the first.
  bool advanceParse();
  // Truncates the target tree to the sizes saved in B and puts back B's copies of the walkers and
  // filters.
  void restoreState(const Constituent& B);
  // Puts the source structure of constituent k into register reg; false
  // when a parse equation of its subtree fails.
  void loadSourceStructure(unsigned k, UKernel::FSRegisters& regs, std::size_t reg,
                           const UKernel::Symbol& name);
  // The source structure of the subtree under k as buildFS(k) computes it,
  // kept in the engine's side table by tree path (`path` receives it) until
  // the chart is cleared, so that subtrees shared by many trees and by the
  // calls on one chart are unified once. A failed parse equation below k
  // clears `builtfs`, on a repeated lookup too.
  UKernel::FStruc subtreeFS(int k);
  // Recursive worker of subtreeFS. It writes the path of the subtree under k into path and returns
  // the entry stored under that path in e.subtreefs. depth stops the walk where a constituent is
  // packed below itself.
  const TransferEngine::SubtreeFS& memoFS(int k, std::string& path, std::size_t depth);
  // S.current_arc indexes S.arcs, which holds numbers into e.arcs. The chosen arc's rule field is
  // used as a parse group number.
  const ParseGroup& currentGroup(const Constituent& S) const;
  // The first transfer rule stands for its group, both in traces and for the parse equations.
  const std::string& firstRuleId(unsigned group) const;

  TransferEngine& e;
  TransferCall& c;
  // Space-separated path of the current parse tree: phrase nodes as k:group and leaves as k. It is
  // the key of the whole tree's structure in e.treefs.
  std::string treepath;
  // Set by advanceTransfer once every rule odometer has wrapped. It ends transferTreeLoop.
  bool transfersExhausted = false;
};

const ParseGroup& TransferSearch::currentGroup(const Constituent& S) const {
  return *e.parsegroups[e.arcs[S.arcs[S.current_arc]]->rule];
}

const std::string& TransferSearch::firstRuleId(unsigned group) const {
  return e.rules[e.parsegroups[group]->trules[0]]->ruleid;
}

bool TransferSearch::limitReached(unsigned attempts, unsigned limit) const {
  // The translation cap is checked on its own, whatever the attempt count.
  if (e.uselimits && c.totalTranslations >= e.translimit) return true;
  // Without findalltrans, the first translation of the call stops both the parse loop and the
  // transfer loop, since both check here first.
  if (c.totalTranslations > 0 && !e.findalltrans) return true;
  // The test is strictly greater. With a limit of 3, attempts 0 through 3 pass and the fifth check
  // stops, so four trees are tried.
  return e.uselimits && attempts > limit;
}

void TransferSearch::run() {
  // Only the constituents under the start constituent take part in the
  // search: their arc odometers start from the first arc. The rest of the
  // chart is left alone, so a call costs what its own forest costs however
  // large the chart is (a lattice run calls once per chart constituent).
  {
    // The start constituent is marked seen at once, so a cycle back to it never queues it twice.
    std::unordered_set<unsigned> seen{static_cast<unsigned>(c.startconst)};
    std::vector<unsigned> todo{static_cast<unsigned>(c.startconst)};
    while (!todo.empty()) {
      Constituent& K = *e.constituents[todo.back()];
      todo.pop_back();
      // Every arc of a reached constituent is followed, not only the current one, so each phrase
      // constituent any tree of this forest can use starts from arc 0.
      K.current_arc = 0;
      for (unsigned a : K.arcs)
        for (unsigned child : e.arcs[a]->indices)
          if (!e.constituents[child]->arcs.empty() && seen.insert(child).second)
            todo.push_back(child);
    }
  }
  c.totalTranslations = 0;
  c.parseattempts = 0;
  for (;;) {
    // Checked before reading the tree, so a limit reached during the previous tree's transfers
    // stops here.
    if (limitReached(c.parseattempts, e.parselimit)) break;
    readOffTree();
    // A cut tree is skipped without building its structure, because the && short-circuits.
    const bool usable = !c.treecut && sourceStructure();
    // Runs for every tree, usable or not, so no walker or saved state carries over into the next
    // tree.
    resetTransferSearch();
    if (usable && e.builtfs) transferTreeLoop();
    // Reset after each tree, so a failed build in this tree cannot refuse the next one.
    e.builtfs = true;
    // Unusable trees are counted as parse attempts too.
    const bool more = advanceParse();
    ++c.parseattempts;
    if (!more) break;
  }
  // Only the target-tree storage is freed. The translations and other outputs written through the
  // call remain.
  c.tconstituents.clear();
  c.tarcs.clear();
  c.tinput.clear();
}

// Walks the chosen tree in pre-order, using parsewalker as a stack. Given tree 5:2 over phrase 3
// (rule 1, leaves 0 and 1) and leaf 2, it gives treepath "5:2 3:1 0 1 2" and leaves parsestack
// with 3 in front of 5.
void TransferSearch::readOffTree() {
  const bool print = e.transferdebug || e.minimaldebug;
  // parsewalker and treespacing move in step. treespacing holds each node's indentation for the
  // trace.
  c.parsewalker.assign(1, c.startconst);
  c.treespacing.assign(1, "");
  c.parsestack.clear();
  c.patharray.clear();
  c.sourcetext.clear();
  c.srcwordcount = 0;
  c.srccompcount = 0;
  c.treecut = false;
  // Both counts are products, so they start at 1.
  c.possibleTransfers = 1;
  c.possibleLexCombos = 1;
  treepath.clear();
  // A constituent packed below itself would make the tree infinite; one
  // that comes back within a tree is not expanded again and the tree is cut.
  std::set<int> seen;
  while (!c.parsewalker.empty()) {
    const int k = c.parsewalker.front();
    c.parsewalker.pop_front();
    const std::string spacing = c.treespacing.front();
    c.treespacing.pop_front();
    const Constituent& K = *e.constituents[static_cast<std::size_t>(k)];
    if (!K.arcs.empty()) {
      if (!seen.insert(k).second) {
        c.treecut = true;
        continue;
      }
      // The arc picked by the constituent's odometer decides which children belong to this tree.
      const Arc& arc = *e.arcs[K.arcs[K.current_arc]];
      const ParseGroup& g = *e.parsegroups[arc.rule];
      const std::string node = std::to_string(k) + ":" + std::to_string(arc.rule);
      // Only the first node gets no leading space.
      treepath += (treepath.empty() ? "" : " ") + node;
      c.patharray.push_back(node);
      // Pushed to the front, so the constituent read last is first. advanceParse and
      // advanceTransfer turn that entry fastest.
      c.parsestack.push_front(static_cast<unsigned>(k));
      // For example, groups with 2 and 3 transfer rules give 6 possible transfers.
      c.possibleTransfers *= g.trules.size();
      if (print)
        std::cout << spacing << K.type << " ~ " << firstRuleId(arc.rule) << " (" << g.trules.size()
                  << ")" << std::endl;
      // The children are pushed in reverse so that the leftmost is popped first.
      for (auto child = arc.indices.rbegin(); child != arc.indices.rend(); ++child) {
        c.parsewalker.push_front(static_cast<int>(*child));
        c.treespacing.push_front(spacing + "   ");
      }
      continue;
    }
    c.sourcetext += K.word + " ";
    // A leaf is never first, because the start constituent has arcs, so this space always
    // separates two nodes.
    treepath += " " + std::to_string(k);
    c.patharray.push_back(std::to_string(k));
    // A literal counts as one source word and has no lexical rule to multiply in.
    if (isLiteral(K)) {
      c.srcwordcount += 1;
      if (print) std::cout << spacing << '"' << K.word << "\" ~ LITERAL " << std::endl;
      continue;
    }
    // For a leaf, lexrule is used as the parse group number.
    const ParseGroup& g = *e.parsegroups[K.lexrule];
    const TRule& first = *e.rules[g.trules[0]];
    // The first rule's source-side length counts the words the leaf covers.
    c.srcwordcount += static_cast<int>(first.src_rhs_total);
    if (first.type == TRule::COMPOUND) c.srccompcount += static_cast<int>(first.src_rhs_total);
    c.possibleLexCombos *= g.trules.size();
    if (print)
      std::cout << spacing << K.type << " - " << K.word << " ~ " << first.ruleid << " ("
                << g.trules.size() << ")" << std::endl;
  }
  // Drops the trailing space left by the last word.
  if (!c.sourcetext.empty()) c.sourcetext.pop_back();
  std::string escaped;
  // Each double quote gains a backslash before it, so say "hi" becomes say \"hi\". Every other
  // character, backslashes included, is copied unchanged.
  for (char ch : c.sourcetext) {
    if (ch == '"') escaped += '\\';
    escaped += ch;
  }
  c.sourcetext = std::move(escaped);
  if (e.minimaldebug) std::cout << "Tree path = " << treepath << std::endl;
}

bool TransferSearch::sourceStructure() {
  // Reset so that only this build can clear it.
  e.builtfs = true;
  // The key is the whole tree's path, so another call on the same chart that reads the same tree
  // finds the stored structure.
  auto stored = e.treefs.find(treepath);
  if (e.transferdebug)
    std::cout << (stored != e.treefs.end() ? "Found matching fs" : "Generating fs.") << std::endl;
  if (stored == e.treefs.end()) {
    UKernel::FStruc fs;
    if (e.fsdebug) {
      unsigned counter = 0;
      // The path form consumes patharray in pre-order. counter must start at 0, at the root entry.
      fs = e.buildFS(c.patharray, counter);
    } else {
      // The same structure as the path form computes, from the subtrees
      // already built in this call.
      fs = subtreeFS(c.startconst);
    }
    // A structure whose parse equations failed is no source structure: kept,
    // a later call would find it and transfer the tree.
    if (!e.builtfs) return false;
    stored = e.treefs.emplace(treepath, std::move(fs)).first;
  }
  if (e.transferdebug) {
    // Renamed on a copy, so the stored structure keeps its own name.
    UKernel::FStruc shown = stored->second;
    shown.setName(UKernel::Symbol("X0"));
    std::cout << "F-structure: " << std::endl << shown << std::endl;
  }
  return true;
}

void TransferSearch::resetTransferSearch() {
  // The first step works on the start constituent. With transferwalker empty, that step creates
  // the top target node.
  c.srcwalker.assign(1, c.startconst);
  c.transferwalker.clear();
  c.tlex.clear();
  c.tarcs.clear();
  c.tconstituents.clear();
  c.tinput.clear();
  // These cached structures depend on the arcs chosen below each constituent, which change from
  // tree to tree.
  c.sourcefs.clear();
  // The transfer odometers and saved states belong to the phrase
  // constituents of the current parse tree, all of them on the parse stack.
  for (unsigned number : c.parsestack) {
    Constituent* k = e.constituents[number].get();
    k->current_rule = 0;
    k->tconst_pos = 0;
    k->tarc_pos = 0;
    k->tlex_pos = 0;
    k->transferwalker_state.clear();
    k->srcwalker_state.clear();
    k->attemptfilters_state.clear();
  }
  // Each tree starts from the engine's full filter list. Steps erase an entry when they let its
  // rule through.
  c.attemptfilters = e.rulefilters;
  c.transferattempts = 0;
  // -1 means no step has been taken in this tree.
  c.laststep = -1;
  c.pausenext = false;
  transfersExhausted = false;
}

void TransferSearch::transferTreeLoop() {
  if (e.attemptdebug)
    std::cout << std::endl
              << " Parse# " << c.parseattempts << " of " << c.possibleParses << ": Lex("
              << c.possibleLexCombos << "); Transfers (" << c.possibleTransfers << ") "
              << std::flush;
  while (!transfersExhausted) {
    if (limitReached(c.transferattempts, e.transferlimit)) break;
    if (e.attemptdebug) {
      if (c.transferattempts % 10 == 0)
        std::cout << c.transferattempts << std::flush;
      else
        std::cout << '.' << std::flush;
    }
    // Both flags are set before a combination, so a failure left by the previous combination
    // cannot stop this one.
    c.found = true;
    e.builtfs = true;
    // transferStep pushes srcwalker and transferwalker together, so their fronts always pair. A -1
    // marks a target constituent that needs no rule and goes straight to tlex.
    while (!c.srcwalker.empty() && c.found) {
      if (e.noskip && e.transferdebug && e.stepdebug) e.stepDebug();
      const int front = c.srcwalker.front();
      c.srcwalker.pop_front();
      if (front == -1) {
        c.tlex.push_back(c.transferwalker.front());
        c.transferwalker.pop_front();
        continue;
      }
      // Recorded whether the step succeeds or fails. advanceTransfer turns the odometer from this
      // constituent.
      c.laststep = front;
      c.found = transferStep(static_cast<unsigned>(front));
    }
    // A combination reaches the lexical stage only when every step succeeded and srcwalker
    // emptied.
    if (c.found) e.lexicalStage(c);
    // The odometer turns after every combination, successful or not.
    advanceTransfer();
  }
}

UKernel::FStruc TransferSearch::subtreeFS(int k) {
  // With the structure traces on, the engine's traced recursive build runs and no memo is used.
  if (e.fsdebug) return e.buildFS(k);
  std::string path;
  const TransferEngine::SubtreeFS& built = memoFS(k, path, 0);
  if (!built.built) e.builtfs = false;
  // Returns a copy of the memo entry, so callers may rename it without touching the shared entry.
  return built.fs;
}

const TransferEngine::SubtreeFS& TransferSearch::memoFS(int k, std::string& path,
                                                        std::size_t depth) {
  const Constituent& K = *e.constituents[static_cast<std::size_t>(k)];
  // Leaves, and nodes deeper than the chart has constituents, end the recursion with a path of
  // just k.
  if (K.arcs.empty() || depth > e.constituents.size()) {
    path = std::to_string(k);
    auto known = e.subtreefs.find(path);
    if (known != e.subtreefs.end()) return known->second;
    TransferEngine::SubtreeFS leaf;
    if (K.arcs.empty()) {
      // A leaf's structure is the one stored in treefs under its constituent number. A leaf with
      // none gets an empty structure.
      if (auto stored = e.treefs.find(path); stored != e.treefs.end()) leaf.fs = stored->second;
    } else {
      leaf.built = false;  // packed below itself: no finite structure
    }
    return e.subtreefs.emplace(path, std::move(leaf)).first->second;
  }
  const Arc& arc = *e.arcs[K.arcs[K.current_arc]];
  const ParseGroup& g = *e.parsegroups[arc.rule];
  std::vector<const TransferEngine::SubtreeFS*> children;
  // The same k:group form that parsePath writes, so these keys agree with buildParsePath.
  path = std::to_string(k) + ":" + std::to_string(arc.rule);
  for (unsigned child : arc.indices) {
    std::string childpath;
    // The children come first, because this node's key needs their paths.
    children.push_back(&memoFS(static_cast<int>(child), childpath, depth + 1));
    path += " " + childpath;
  }
  // Two trees that choose the same arcs under k share this entry.
  if (auto known = e.subtreefs.find(path); known != e.subtreefs.end()) return known->second;
  TransferEngine::SubtreeFS result;
  // Register 0 receives X0 and registers 1 to src_rhs_total hold the children.
  UKernel::FSRegisters regs(g.src_rhs_total + 1);
  // Children beyond src_rhs_total are not loaded. Missing children leave their registers empty.
  for (std::size_t i = 1; i <= g.src_rhs_total && i <= children.size(); ++i) {
    regs[i] = children[i - 1]->fs;
    regs[i].setName(UKernel::Symbol("X" + std::to_string(i)));
    // A failure anywhere below marks this node failed too.
    result.built = result.built && children[i - 1]->built;
  }
  if (!e.rules[g.trules[0]]->parseeb.run(regs)) result.built = false;
  regs[0].setName(UKernel::Symbol("X0"));
  result.fs = std::move(regs[0]);
  // Failed entries are stored as well, so later lookups of the same subtree see the failure
  // without unifying again.
  return e.subtreefs.emplace(path, std::move(result)).first->second;
}

void TransferSearch::loadSourceStructure(unsigned k, UKernel::FSRegisters& regs, std::size_t reg,
                                         const UKernel::Symbol& name) {
  // The subtree under k stays the same while the transfer trees of one parse
  // tree are walked: its path and structure are looked up once per tree.
  auto [entry, added] = c.sourcefs.try_emplace(k);
  TransferCall::SourceFS& source = entry->second;
  // A failed structure is built again (and traced) each time while the
  // structure traces are on.
  if (added || (!source.fs && e.fsdebug)) {
    // The subtree's path is the key for its structure in treefs.
    source.path = e.buildParsePath(static_cast<int>(k));
    auto stored = e.treefs.find(source.path);
    if (stored == e.treefs.end()) {
      // May clear builtfs, which the next line reads.
      UKernel::FStruc fs = subtreeFS(static_cast<int>(k));
      // Only a structure whose parse equations held is kept.
      if (e.builtfs) stored = e.treefs.emplace(source.path, std::move(fs)).first;
    }
    // Null records a failed structure. Later loads of k in this tree then clear builtfs without
    // building again.
    source.fs = stored == e.treefs.end() ? nullptr : &stored->second;
  }
  if (e.transferdebug && e.enginedebug)
    std::cout << "Tree for const " << k << " : " << source.path << std::endl;
  if (!source.fs) {
    // The caller reads builtfs to see the failure.
    e.builtfs = false;
    return;
  }
  // Copied into the register, so the equations never change the stored structure.
  regs[reg] = *source.fs;
  regs[reg].setName(name);
}

bool TransferSearch::transferStep(unsigned Snum) {
  Constituent& S = *e.constituents[Snum];
  const Arc& srcarc = *e.arcs[S.arcs[S.current_arc]];
  // current_rule indexes the transfer rules of the group chosen by S's current arc.
  const unsigned rulenumber = currentGroup(S).trules[S.current_rule];
  const TRule& r = *e.rules[rulenumber];
  // m counts target elements and n source elements; the register layout depends on both.
  const unsigned m = r.tgt_rhs_total;
  const unsigned n = r.src_rhs_total;
  const bool engineTrace = e.transferdebug && e.enginedebug;

  // Set by a failing step of a watched rule, so the pause comes at the start of the next step.
  if (c.pausenext) {
    c.pausenext = false;
    e.stepDebug();
  }

  // State is saved before anything changes. advanceTransfer restores it when this constituent's
  // rule changes, so the next rule starts from the same point.
  S.tconst_pos = static_cast<unsigned>(c.tconstituents.size());
  S.tarc_pos = static_cast<unsigned>(c.tarcs.size());
  S.tlex_pos = static_cast<unsigned>(c.tlex.size());
  S.transferwalker_state = c.transferwalker;
  S.srcwalker_state = c.srcwalker;
  // The loop popped Snum before this call, so it is pushed back into the saved walker and the step
  // runs again after a restore.
  S.srcwalker_state.push_front(static_cast<int>(Snum));
  S.attemptfilters_state = c.attemptfilters;
  if (engineTrace)
    std::cout << "Storing current state for constituent " << Snum << " with current_rule "
              << S.current_rule << std::endl
              << "tconst_pos " << S.tconst_pos << " tarc_pos " << S.tarc_pos << " tlex_pos "
              << S.tlex_pos << " transferwalker size " << c.transferwalker.size()
              << " srcwalker size " << c.srcwalker.size() << std::endl;
  const bool listed = e.transferdebug || e.minimaldebug;
  if (listed) std::cout << "*** TRANSFER RULE # " << r.ruleid << std::endl;

  // Refuses a step while any phrase constituent of the tree is past the first xferprune+1 rules.
  // With xferprune 2, rules 0 to 2 are allowed.
  if (e.xferprune != 0)
    for (unsigned k : c.parsestack)
      if (e.constituents[k]->current_rule > e.xferprune) return false;

  // The fail list matches by ruleid. The observer is told -1 because no filter chose another rule.
  if (e.rulefaillist.count(r.ruleid)) {
    if (listed) std::cout << "Rule " << r.ruleid << " on fail list" << std::endl;
    if (e.observer) e.observer->ruleRefused(r, S.start, S.end, -1, false);
    return false;
  }
  // Filters map a rule name to the one index allowed. A match passes once and its entry is erased.
  // The saved copy brings the entry back on backtracking.
  if (auto filter = c.attemptfilters.find(r.rulename); filter != c.attemptfilters.end()) {
    if (filter->second != r.ruleindex) {
      if (listed) std::cout << "Rule " << r.ruleid << " filtered out." << std::endl;
      if (e.observer) e.observer->ruleRefused(r, S.start, S.end, filter->second, false);
      return false;
    }
    if (listed)
      std::cout << "Rule " << r.ruleid << " on one time filter list.  Letting through."
                << std::endl;
    c.attemptfilters.erase(filter);
  }

  // A watch does not pause while the step trace is on, since that trace already pauses before each
  // step.
  const bool watched = !(e.transferdebug && e.stepdebug) && e.rulewatches.count(r.ruleid) != 0;
  if (watched) e.stepDebug();
  const bool detail = e.noskip && (e.transferdebug || watched);
  const bool structures = e.noskip && ((e.transferdebug && e.fsdebug) || watched);
  // A failing step of a watched rule pauses once more before the next step.
  auto fail = [&]() {
    if (watched) c.pausenext = true;
    return false;
  };

  // The first step of a tree creates the root from this rule's left-hand side. Pushing index 0
  // lets the pop below take it as T.
  if (c.tconstituents.empty()) {
    if (e.transferdebug) std::cout << "Create top node in transfer tree" << std::endl;
    auto top = std::make_unique<Constituent>();
    top->type = r.tgt_lhs;
    top->status = Constituent::INSERT;
    top->start = -1;
    top->end = -1;
    top->srcindex = -1;
    c.tconstituents.push_back(std::move(top));
    c.transferwalker.push_front(0);
    c.tmptoprule = r.ruleid;
  }

  if (engineTrace)
    std::cout << "srcindex " << Snum << " Transferwalker size " << c.transferwalker.size()
              << std::endl;
  const unsigned Tnum = c.transferwalker.front();
  c.transferwalker.pop_front();
  Constituent& T = *c.tconstituents[Tnum];
  if (detail && e.enginedebug)
    std::cout << "Looking at source constituent " << Snum << ":" << S.current_arc
              << " transfer constituent " << Tnum << " and arc " << S.arcs[S.current_arc]
              << std::endl
              << std::endl;

  // Layout: Y0 is T, Y1 to Ym are target children, X0 is at m+1, and source child k is at m+1+k.
  // For m=2 and n=3 that is 7 registers, with X0 at index 3.
  UKernel::FSRegisters regs(m + n + 2);
  const auto input = c.tinput.find(Tnum);
  // Y0 starts from what T first received, as recorded in tinput. On the first rule tried on T it
  // is backup_fs, which the parent's generation filled in, or empty for the root.
  regs[0] = input != c.tinput.end() ? input->second : T.backup_fs;
  regs[0].setName(registerName('Y', 0));
  for (std::size_t i = 1; i < m + n + 2; ++i) regs[i].setName(registerName('Y', i));
  // Loads are skipped on failure, leaving builtfs false. It is set back to true so the next step
  // starts clean.
  loadSourceStructure(Snum, regs, m + 1, registerName('X', 0));
  if (!e.builtfs) {
    e.builtfs = true;
    return fail();
  }
  // Only the first n children of the source arc are loaded.
  for (unsigned k = 1; k <= n && k <= srcarc.indices.size(); ++k) {
    loadSourceStructure(srcarc.indices[k - 1], regs, m + 1 + k, registerName('X', k));
  }
  if (!e.builtfs) {
    e.builtfs = true;
    return fail();
  }
  if (engineTrace) std::cout << "Reg total " << regs.size() << std::endl;

  if (detail)
    std::cout << "* TRANSFER (Y0<-X0) Unification Attempt for " << r.ruleid << std::endl
              << std::endl;
  if (structures) {
    std::cout << regs[0] << std::endl;
    for (std::size_t i = m + 1; i < regs.size(); ++i) std::cout << regs[i] << std::endl;
    std::cout << "Running Transfer equation(s): " << r.getTransferEquations() << std::endl;
  }
  // The transfer equations see every register, both X and Y.
  const bool transferred = r.transfereb.run(regs);
  if (detail)
    std::cout << (transferred ? "  Y0-N <- X0-N Unification succeeded"
                              : "  Y0-N <- X0-N Unification failed")
              << std::endl;
  if (!transferred && e.observer)
    e.observer->equationsFailed(TranslationObserver::Stage::Transfer, r, S.start, S.end, regs);
  if (!transferred) return fail();
  if (structures) std::cout << regs[0] << std::endl;
  // The first rule tried on T keeps what T received, for the rules after it.
  if (input == c.tinput.end()) c.tinput.emplace(Tnum, std::move(T.backup_fs));
  // From here on, T's backup_fs holds the structure after transfer.
  T.backup_fs = regs[0];

  // Drops the X registers, so the generation equations see only Y0 to Ym.
  regs.resize(m + 1);
  if (detail)
    std::cout << std::endl
              << "* GENERATION (Yn <- Y0) Unification Attempt for " << r.ruleid << std::endl
              << std::endl;
  if (structures)
    std::cout << regs[0] << std::endl
              << " Generation equation(s): " << std::endl
              << r.getGenerationEquations() << std::endl;
  const bool generated = r.geneb.run(regs);
  if (detail)
    std::cout << (generated ? " Generation Unification succeeded"
                            : " Generation Unification failed")
              << std::endl;
  if (!generated && e.observer)
    e.observer->equationsFailed(TranslationObserver::Stage::Generation, r, S.start, S.end, regs);
  if (!generated) return fail();

  // Arcs of rules tried on this node before belong to trees abandoned.
  T.arcs.clear();
  // A rule with no target elements gives T no arc and queues nothing.
  if (m == 0) return true;
  // The arc's number is its index in tarcs. restoreState relies on this order.
  const unsigned arcnumber = static_cast<unsigned>(c.tarcs.size());
  {
    auto arc = std::make_unique<Arc>();
    arc->rule = rulenumber;
    arc->status = Arc::TRANSFER;
    arc->start = -1;
    arc->end = -1;
    c.tarcs.push_back(std::move(arc));
  }
  T.arcs.push_back(arcnumber);
  Arc& tarc = *c.tarcs[arcnumber];

  if (detail)
    std::cout << std::endl
              << "* GENERATION: Distributing/Reordering constituents/fs " << std::endl
              << std::endl;
  // Counts j down from m-1 to 0, so the loop stays correct with an unsigned index.
  for (unsigned j = m; j-- > 0;) {
    const unsigned number = static_cast<unsigned>(c.tconstituents.size());
    auto t = std::make_unique<Constituent>();
    t->start = -1;
    t->end = -1;
    t->current_arc = 0;
    // yxalign[j] is an index into the source arc's children. For example, {1, -1, 0} takes Y1 from
    // the second child, inserts Y2 as a word and takes Y3 from the first child.
    const int align = j < r.yxalign.size() ? r.yxalign[j] : -2;
    const std::string& element = r.tgt_rhs[j];
    if (align == -1) {
      t->type = element;
      t->word = element;
      t->status = Constituent::INSERT;
      t->tlexrule = -1;
      t->srcindex = -1;
      // -1 means no rule is applied: the transfer loop moves the constituent straight into tlex.
      c.srcwalker.push_front(-1);
      if (detail) std::cout << "Y" << j + 1 << ": Insert new word - " << element << std::endl;
    } else if (align < 0 || static_cast<std::size_t>(align) >= srcarc.indices.size()) {
      t->type = element;
      t->status = Constituent::CREATE;
      t->srcindex = -1;
      c.srcwalker.push_front(-1);
      if (detail)
        std::cout << "Y" << j + 1 << ": Insert new constituent from FS - " << element << std::endl;
    } else {
      const unsigned Cnum = srcarc.indices[static_cast<std::size_t>(align)];
      const Constituent& C = *e.constituents[Cnum];
      t->type = element;
      t->status = Constituent::TRANSFER;
      // A phrase child gets its own transfer step later. A leaf keeps its lexical rule and source
      // index and goes straight to tlex.
      if (!C.arcs.empty()) {
        c.srcwalker.push_front(static_cast<int>(Cnum));
      } else {
        t->lexrule = C.lexrule;
        t->srcindex = C.srcindex;
        c.srcwalker.push_front(-1);
      }
      if (detail)
        std::cout << "Y" << j + 1 << ": Transfer phrase " << C.type << " to " << element
                  << std::endl;
    }
    // Each child's input is what generation placed in Y(j+1). Its own step reads it as Y0.
    t->backup_fs = regs[j + 1];
    if (structures) std::cout << "  " << regs[j + 1] << std::endl << std::endl;
    c.tconstituents.push_back(std::move(t));
    // Walked from the last element back: each goes before those after it.
    tarc.indices.insert(tarc.indices.begin(), number);
    // Pushed in reverse, so the first child is in front, paired with the srcwalker entry pushed in
    // the same round.
    c.transferwalker.push_front(number);
  }
  return true;
}

void TransferSearch::restoreState(const Constituent& B) {
  // min keeps the vector from growing when it is already shorter than the saved size.
  c.tconstituents.resize(std::min<std::size_t>(c.tconstituents.size(), B.tconst_pos));
  // Removed constituents are those numbered at or above tconst_pos. Their recorded inputs go with
  // them.
  c.tinput.erase(c.tinput.lower_bound(B.tconst_pos), c.tinput.end());
  c.tarcs.resize(std::min<std::size_t>(c.tarcs.size(), B.tarc_pos));
  for (auto& t : c.tconstituents) {
    std::vector<unsigned>& list = t->arcs;
    while (!list.empty() && list.back() >= B.tarc_pos) list.pop_back();
  }
  c.tlex.resize(std::min<std::size_t>(c.tlex.size(), B.tlex_pos));
  // Copies, so the saved state stays available for further restores.
  c.transferwalker = B.transferwalker_state;
  c.srcwalker = B.srcwalker_state;
  c.attemptfilters = B.attemptfilters_state;
}

void TransferSearch::advanceTransfer() {
  const bool engineTrace = e.transferdebug && e.enginedebug;
  if (e.transferdebug)
    std::cout << std::endl << "* Now backtrack to next transfer tree" << std::endl;
  std::size_t pos = 0;
  // Constituents in front of the last stepped one go back to rule 0 and are never advanced. If
  // laststep is not on the stack, every rule resets and the search ends.
  while (pos < c.parsestack.size() && static_cast<int>(c.parsestack[pos]) != c.laststep)
    e.constituents[c.parsestack[pos++]]->current_rule = 0;

  int branch = -1;
  for (; pos < c.parsestack.size(); ++pos) {
    const unsigned b = c.parsestack[pos];
    Constituent& B = *e.constituents[b];
    const ParseGroup& g = currentGroup(B);
    if (engineTrace)
      std::cout << "Searchindex " << pos << " parsestack size " << c.parsestack.size()
                << " branchpoint " << b << " const type " << B.type << " parsegroup "
                << e.rules[g.trules[0]]->ruleid << std::endl;
    // Advances this digit when another rule remains. Otherwise it wraps to 0 and the carry moves
    // to the next constituent.
    if (B.current_rule + 1 < g.trules.size()) {
      ++B.current_rule;
      if (engineTrace)
        std::cout << "Incrementing current_rule of constituent " << b << " index " << std::endl;
      branch = static_cast<int>(b);
      break;
    }
    B.current_rule = 0;
    if (engineTrace) std::cout << "Resetting current_rule of constituent " << b << std::endl;
  }
  if (branch < 0) {
    transfersExhausted = true;
    // When all rules have wrapped, restoring the start constituent's saved state returns to the
    // tree's beginning.
    branch = c.startconst;
  }
  ++c.transferattempts;
  const Constituent& B = *e.constituents[static_cast<std::size_t>(branch)];
  if (engineTrace)
    std::cout << "Restoring current state for constituent " << branch << " with current_rule "
              << B.current_rule << std::endl;
  // Restores the state saved just before this constituent's step, so that step reruns with its
  // next rule.
  restoreState(B);
}

bool TransferSearch::advanceParse() {
  const bool engineTrace = e.transferdebug && e.enginedebug;
  if (e.transferdebug) std::cout << std::endl << "* Now backtrack to next parse tree" << std::endl;
  while (!c.parsestack.empty()) {
    const unsigned k = c.parsestack.front();
    Constituent& K = *e.constituents[k];
    // The front constituent is the fastest digit. When its arcs run out it returns to arc 0, is
    // popped, and the carry moves on.
    if (K.current_arc + 1 < K.arcs.size()) {
      ++K.current_arc;
      if (engineTrace)
        std::cout << "Incrementing parsestack constituent current_arc " << k << " arc index "
                  << std::endl;
      return true;
    }
    K.current_arc = 0;
    c.parsestack.pop_front();
    if (engineTrace) std::cout << "Popping parsestack constituent " << k << std::endl;
  }
  // Every constituent of the tree is back at arc 0.
  return false;
}

}  // namespace

int TransferEngine::transfer(int startconst, std::vector<std::string>& translations,
                             std::vector<std::string>& target_fstructs,
                             std::vector<std::vector<std::string>>& target_wordfss,
                             std::vector<std::string>& traces,
                             std::vector<std::string>& sourcetexts,
                             std::vector<std::string>& prefixes) {
  // Earlier results are dropped. Caller prefixes are kept, and one empty prefix is added when none
  // are given.
  translations.clear();
  target_fstructs.clear();
  target_wordfss.clear();
  traces.clear();
  sourcetexts.clear();
  if (prefixes.empty()) prefixes.emplace_back();
  // An out-of-range start yields zero translations.
  if (startconst < 0 || static_cast<std::size_t>(startconst) >= constituents.size()) return 0;

  // Reorders and cuts the arcs of every constituent in the chart before the search, so the cut
  // lasts beyond this call. Context scores are used when present.
  if (parseprune != 0) {
    if (!contextscores.empty())
      sortRuleApplicationInContext();
    else
      sortRuleApplication();
  }
  TransferCall call(startconst, translations, target_fstructs, target_wordfss, traces, sourcetexts,
                    prefixes);
  // A start with no arcs has no parse trees to walk.
  if (constituents[static_cast<std::size_t>(startconst)]->arcs.empty())
    return lexicalOnlyTransfer(call);
  // The parse count only feeds the attempt trace.
  if (attemptdebug) call.possibleParses = static_cast<unsigned long>(countParses(startconst));
  TransferSearch(*this, call).run();
  // Leaves builtfs set for later callers.
  builtfs = true;
  return static_cast<int>(call.totalTranslations);
}
