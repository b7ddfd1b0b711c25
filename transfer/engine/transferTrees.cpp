// transfer/engine/transferTrees.cpp
// Source-side views of the parse trees in the chart: their tree paths, their
// feature structures, how many there are, and the ordering and pruning of
// each constituent's arcs that steers which trees transfer tries first.
// Also the shorter forms of transfer.
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "kernel/fsRegs.h"
#include "kernel/symbol.h"
#include "transfer/engine/TransferEngine.h"

namespace {

// No parse tree is deeper than the chart has constituents unless the chart
// packs a constituent below itself; the recursive walks stop there.
bool tooDeep(const TransferEngine& e, std::size_t depth) { return depth > e.constituents.size(); }

// Leaves, and nodes past the depth bound, are written as just k. For example, 5:2 over 3:1 (leaves
// 0 and 1) and leaf 2 gives "5:2 3:1 0 1 2".
std::string parsePath(const TransferEngine& e, int k, std::size_t depth) {
  const Constituent& K = *e.constituents[static_cast<std::size_t>(k)];
  if (K.arcs.empty() || tooDeep(e, depth)) return std::to_string(k);
  const Arc& arc = *e.arcs[K.arcs[K.current_arc]];
  std::string path = std::to_string(k) + ":" + std::to_string(arc.rule);
  for (unsigned child : arc.indices) path += " " + parsePath(e, static_cast<int>(child), depth + 1);
  return path;
}

// Leaves take their structure from treefs by number, or an empty one. A node past the depth bound
// clears builtfs.
UKernel::FStruc subtreeFS(TransferEngine& e, int k, std::size_t depth) {
  const Constituent& K = *e.constituents[static_cast<std::size_t>(k)];
  if (K.arcs.empty()) {
    auto stored = e.treefs.find(std::to_string(k));
    return stored == e.treefs.end() ? UKernel::FStruc() : stored->second;
  }
  if (tooDeep(e, depth)) {
    e.builtfs = false;
    return UKernel::FStruc();
  }
  if (e.fsdebug) std::cout << "Building FS for constituent " << k << std::endl;
  const Arc& arc = *e.arcs[K.arcs[K.current_arc]];
  const ParseGroup& g = *e.parsegroups[arc.rule];
  UKernel::FSRegisters regs(g.src_rhs_total + 1);
  // Children beyond src_rhs_total are not built.
  for (std::size_t i = 1; i <= g.src_rhs_total && i <= arc.indices.size(); ++i) {
    regs[i] = subtreeFS(e, static_cast<int>(arc.indices[i - 1]), depth + 1);
    regs[i].setName(UKernel::Symbol("X" + std::to_string(i)));
    if (e.fsdebug) std::cout << i << " " << regs[i] << std::endl;
  }
  const UKernel::EBlockMain& equations = e.rules[g.trules[0]]->parseeb;
  if (e.fsdebug) std::cout << "Running with equations " << std::endl << equations << std::endl;
  UKernel::FSRegisters before;
  // Copied before the equations run, so the observer sees the inputs rather than the partly
  // unified registers.
  if (e.observer) before = regs;
  if (equations.run(regs)) {
    if (e.fsdebug) std::cout << "Unification suceeded" << std::endl;
  } else {
    if (e.fsdebug) std::cout << "Unification failed" << std::endl;
    // The partial structure is still returned. Callers must read builtfs.
    e.builtfs = false;
    if (e.observer)
      e.observer->equationsFailed(TranslationObserver::Stage::Parse, *e.rules[g.trules[0]], K.start,
                                  K.end, before);
  }
  regs[0].setName(UKernel::Symbol("X0"));
  return regs[0];
}

// Bubble sort that moves an arc forward only past arcs of strictly lower
// score, then the cut to `parseprune` arcs.
template <typename Score>
void orderAndPrune(TransferEngine& e, Score score) {
  for (auto& k : e.constituents) {
    std::vector<unsigned>& list = k->arcs;
    if (list.size() < 2) continue;
    // Arcs swap only on a strictly higher score, so arcs with equal scores keep their order.
    // Scores [1,3,3] become [3,3,1] with the two 3s in their first order.
    for (std::size_t pass = 1; pass < list.size(); ++pass)
      for (std::size_t j = 0; j + pass < list.size(); ++j)
        if (score(list[j + 1]) > score(list[j])) std::swap(list[j], list[j + 1]);
    // transfer calls the sorts only when parseprune is non-zero, so there no list is cut to empty.
    if (list.size() > e.parseprune) list.resize(e.parseprune);
  }
}

// The number of parse trees below k, counted over the forest: the sum over
// k's arcs of the product of their children's counts, capped at INT_MAX.
// -1 when the forest below k packs a constituent below itself.
long long forestCount(const TransferEngine& e, unsigned k, std::vector<long long>& memo,
                      std::vector<char>& onPath) {
  // A stored count is reused, so shared subtrees are counted once.
  if (memo[k] >= 0) return memo[k];
  const Constituent& K = *e.constituents[k];
  if (K.arcs.empty()) return memo[k] = 1;
  // A constituent already on the current path means the forest packs it below itself.
  if (onPath[k]) return -1;
  onPath[k] = 1;
  long long total = 0;
  for (unsigned a : K.arcs) {
    long long product = 1;
    for (unsigned child : e.arcs[a]->indices) {
      const long long n = forestCount(e, child, memo, onPath);
      if (n < 0) return -1;
      // Each arc's count multiplies its children's counts, capped at INT_MAX. Two children with 2
      // and 3 trees give 6, and two such arcs give 12.
      product = n == 0 || product <= INT_MAX / n ? product * n : INT_MAX;
    }
    // The sum over arcs is capped at INT_MAX as well.
    total = total + product < INT_MAX ? total + product : INT_MAX;
  }
  onPath[k] = 0;
  return memo[k] = total;
}

}  // namespace

std::string TransferEngine::buildParsePath(int constituent) {
  // An out-of-range constituent has the empty path.
  if (constituent < 0 || static_cast<std::size_t>(constituent) >= constituents.size()) return "";
  return parsePath(*this, constituent, 0);
}

UKernel::FStruc TransferEngine::buildFS(int constituent) {
  // An out-of-range constituent counts as a failed build.
  if (constituent < 0 || static_cast<std::size_t>(constituent) >= constituents.size()) {
    builtfs = false;
    return UKernel::FStruc();
  }
  return subtreeFS(*this, constituent, 0);
}

UKernel::FStruc TransferEngine::buildFS(const std::vector<std::string>& patharray,
                                        unsigned& counter) {
  // Running out of entries counts as a failed build.
  if (counter >= patharray.size()) {
    builtfs = false;
    return UKernel::FStruc();
  }
  const std::string& entry = patharray[counter];
  // An entry already stored in treefs is returned as stored.
  if (auto stored = treefs.find(entry); stored != treefs.end()) return stored->second;
  const std::size_t colon = entry.find(':');
  // The parse group number is read after the colon. An entry with no colon that is not in treefs
  // fails.
  const unsigned group =
      colon == std::string::npos ? 0 : static_cast<unsigned>(std::stoul(entry.substr(colon + 1)));
  if (colon == std::string::npos || group >= parsegroups.size() ||
      parsegroups[group]->trules.empty()) {
    builtfs = false;
    return UKernel::FStruc();
  }
  const ParseGroup& g = *parsegroups[group];
  UKernel::FSRegisters regs(g.src_rhs_total + 1);
  for (std::size_t i = 1; i <= g.src_rhs_total; ++i) {
    // counter advances before each child, so on return it points at the last entry this subtree
    // used.
    ++counter;
    regs[i] = buildFS(patharray, counter);
    regs[i].setName(UKernel::Symbol("X" + std::to_string(i)));
    if (fsdebug) std::cout << i << " " << regs[i] << std::endl;
  }
  const UKernel::EBlockMain& equations = rules[g.trules[0]]->parseeb;
  if (fsdebug) std::cout << "Running with equations " << std::endl << equations << std::endl;
  UKernel::FSRegisters before;
  if (observer) before = regs;
  if (equations.run(regs)) {
    if (fsdebug) std::cout << "Unification suceeded" << std::endl;
  } else {
    if (fsdebug) std::cout << "Unification failed." << std::endl;
    builtfs = false;
    if (observer) {
      // atoi reads the constituent number before the colon, which gives the span reported to the
      // observer.
      const int c = std::atoi(entry.c_str());
      const bool known = c >= 0 && static_cast<std::size_t>(c) < constituents.size();
      observer->equationsFailed(TranslationObserver::Stage::Parse, *rules[g.trules[0]],
                                known ? constituents[c]->start : -1,
                                known ? constituents[c]->end : -1, before);
    }
  }
  regs[0].setName(UKernel::Symbol("X0"));
  return regs[0];
}

void TransferEngine::sortRuleApplication() {
  // Scores each arc by its parse group's score.
  orderAndPrune(*this, [this](unsigned arc) { return parsegroups[arcs[arc]->rule]->score; });
}

void TransferEngine::sortRuleApplicationInContext() {
  // Scores each arc by its own context score.
  orderAndPrune(*this, [this](unsigned arc) { return arcs[arc]->score; });
}

int TransferEngine::countParses(int constituent) {
  if (constituent < 0 || static_cast<std::size_t>(constituent) >= constituents.size()) return 0;
  // Resets every constituent in the chart, not only those under the start.
  for (auto& k : constituents) k->current_arc = 0;
  // The memoized count serves unless the traversal trace is on or the forest packs a constituent
  // below itself. Either case enumerates the trees one by one.
  if (!traversedebug) {
    // Without the traversal trace the trees need not be enumerated one by one.
    std::vector<long long> memo(constituents.size(), -1);
    std::vector<char> onPath(constituents.size(), 0);
    const long long n = forestCount(*this, static_cast<unsigned>(constituent), memo, onPath);
    if (n >= 0) return static_cast<int>(n);
  }
  if (traversedebug) std::cout << std::endl << "Look at parses" << std::endl;

  // The odometer of the parse-tree search: the phrase constituent read last
  // changes its arc fastest.
  long long count = 0;
  std::vector<unsigned> stack;
  for (;;) {
    if (traversedebug)
      std::cout << std::endl
                << "Depth-first traversal of Source Syntax Tree " << count << std::endl;
    stack.clear();
    // The walker is a stack of constituents in pre-order. seen is rebuilt for each tree.
    std::vector<int> walker{constituent};
    std::vector<bool> seen(constituents.size(), false);
    bool cut = false;
    while (!walker.empty()) {
      const int k = walker.back();
      walker.pop_back();
      const Constituent& K = *constituents[static_cast<std::size_t>(k)];
      if (traversedebug) std::cout << "Tree node " << std::endl;
      if (K.arcs.empty()) continue;
      // A phrase constituent met twice in one tree cuts the tree, and cut trees are not counted.
      if (seen[static_cast<std::size_t>(k)]) {
        cut = true;
        continue;
      }
      seen[static_cast<std::size_t>(k)] = true;
      stack.push_back(static_cast<unsigned>(k));
      const Arc& arc = *arcs[K.arcs[K.current_arc]];
      if (traversedebug)
        std::cout << "Push branches of current constituent onto arcwalker stack" << std::endl;
      for (std::size_t j = arc.indices.size(); j-- > 0;) {
        if (traversedebug)
          std::cout << "Pushing j " << j << " of " << arc.indices.size() << std::endl;
        walker.push_back(static_cast<int>(arc.indices[j]));
      }
    }
    // The count stops growing at INT_MAX.
    if (!cut && count < INT_MAX) ++count;
    while (!stack.empty()) {
      Constituent& top = *constituents[stack.back()];
      if (top.current_arc + 1 < top.arcs.size()) {
        ++top.current_arc;
        if (traversedebug)
          std::cout << "Incrementing constituent " << stack.back() << " arc index " << std::endl;
        break;
      }
      top.current_arc = 0;
      if (traversedebug) std::cout << "Popping constituent " << stack.back() << std::endl;
      stack.pop_back();
    }
    // Once every arc wraps, all are back at 0 and counting ends.
    if (stack.empty()) break;
  }
  if (traversedebug) std::cout << "Setting alltraversed to true" << std::endl;
  return static_cast<int>(count);
}

int TransferEngine::transfer(int startconst, std::vector<std::string>& translations) {
  std::vector<std::string> traces;
  // Omitted outputs are passed as local vectors and thrown away.
  return transfer(startconst, translations, traces);
}

int TransferEngine::transfer(int startconst, std::vector<std::string>& translations,
                             std::vector<std::string>& traces) {
  std::vector<std::string> sourcetexts;
  return transfer(startconst, translations, traces, sourcetexts);
}

int TransferEngine::transfer(int startconst, std::vector<std::string>& translations,
                             std::vector<std::string>& traces,
                             std::vector<std::string>& sourcetexts) {
  std::vector<std::string> target_fstructs;
  std::vector<std::vector<std::string>> target_wordfss;
  return transfer(startconst, translations, target_fstructs, target_wordfss, traces, sourcetexts);
}

int TransferEngine::transfer(int startconst, std::vector<std::string>& translations,
                             std::vector<std::string>& target_fstructs,
                             std::vector<std::vector<std::string>>& target_wordfss) {
  std::vector<std::string> traces;
  return transfer(startconst, translations, target_fstructs, target_wordfss, traces);
}

int TransferEngine::transfer(int startconst, std::vector<std::string>& translations,
                             std::vector<std::string>& target_fstructs,
                             std::vector<std::vector<std::string>>& target_wordfss,
                             std::vector<std::string>& traces) {
  std::vector<std::string> sourcetexts;
  return transfer(startconst, translations, target_fstructs, target_wordfss, traces, sourcetexts);
}

int TransferEngine::transfer(int startconst, std::vector<std::string>& translations,
                             std::vector<std::string>& target_fstructs,
                             std::vector<std::vector<std::string>>& target_wordfss,
                             std::vector<std::string>& traces,
                             std::vector<std::string>& sourcetexts) {
  // One empty prefix stands in when the caller gives none.
  std::vector<std::string> prefixes(1);
  return transfer(startconst, translations, target_fstructs, target_wordfss, traces, sourcetexts,
                  prefixes);
}

int TransferEngine::transfer(std::vector<std::string>& translations,
                             std::vector<std::string>& target_fstructs,
                             std::vector<std::vector<std::string>>& target_wordfss) {
  // Starts from topparse.
  return transfer(topparse, translations, target_fstructs, target_wordfss);
}

int TransferEngine::transferContext(int startconst, std::vector<std::string>& translations,
                                    std::vector<std::string>& prefixes) {
  std::vector<std::string> target_fstructs;
  std::vector<std::vector<std::string>> target_wordfss;
  std::vector<std::string> traces;
  std::vector<std::string> sourcetexts;
  // The caller's prefixes are passed on, while the other outputs are discarded.
  return transfer(startconst, translations, target_fstructs, target_wordfss, traces, sourcetexts,
                  prefixes);
}
