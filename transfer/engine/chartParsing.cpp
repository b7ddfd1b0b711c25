// transfer/engine/chartParsing.cpp
// The chart parser: bottom-up, left to right over the agenda of seeded
// constituents, matching parse groups and packing every category and span
// into one constituent with a tree path and feature structure per
// derivation.
#include <algorithm>
#include <cassert>
#include <cstddef>
#include <iostream>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "kernel/fsRegs.h"
#include "kernel/symbol.h"
#include "transfer/engine/TransferEngine.h"

namespace {

// A skip allowance of this size or more lets any number of words be skipped.
constexpr int kAnySkip = 1000;

// The register names X0, X1, ... interned once: the parser names a child's
// structure for every combination it tries.
const UKernel::Symbol& registerName(std::size_t i) {
  // The cache grows in order, so slot i always holds X followed by i; asking for index 3 on an
  // empty cache interns X0 through X3 and returns X3.
  static std::vector<UKernel::Symbol> names;
  while (names.size() <= i) names.emplace_back("X" + std::to_string(names.size()));
  return names[i];
}

}  // namespace

void TransferEngine::indexChart(bool reset) {
  // A full rebuild happens on request, or when the chart holds fewer arcs or constituents than
  // were already indexed, which means it was cleared; otherwise only entries appended since the
  // last call are indexed, so calling this often is cheap.
  if (reset || arcs.size() < indexedarcs || constituents.size() < indexedconstituents) {
    arcsexpecting.clear();
    skippingarcs.clear();
    activearcsbyend.clear();
    predictedarcs.clear();
    phraseconstituents.clear();
    indexedarcs = 0;
    indexedconstituents = 0;
  }
  for (; indexedarcs < arcs.size(); ++indexedarcs) {
    const Arc& a = *arcs[indexedarcs];
    // Completed arcs, and arcs whose group index is out of range, are never indexed.
    if (a.status != Arc::ACTIVE || a.rule >= parsegroups.size()) continue;
    const unsigned n = static_cast<unsigned>(indexedarcs);
    const ParseGroup& g = *parsegroups[a.rule];
    // The arcs that end at a position feed the first-set check in predictArc.
    activearcsbyend[a.end].push_back(n);
    // A dot-0 arc is a prediction; recording its group and start lets predictArc refuse a second
    // one.
    if (a.dot_position == 0) predictedarcs.emplace(a.rule, a.start);
    if (a.dot_position >= g.src_rhs.size()) continue;
    const std::string& next = g.src_rhs[a.dot_position];
    // The allowance for element dot sits at skips[dot - 1], the gap before it; at dot 0 this
    // subtraction wraps, but the dot_position > 0 test keeps it unused.
    const unsigned before = a.dot_position - 1;
    const int allowance = a.dot_position > 0 && before < g.skips.size() ? g.skips[before] : 0;
    // An arc that may skip words can take a constituent starting anywhere from its end on, so it
    // is filed by category alone; advanceArc checks the gap.
    if (allowance > 0)
      skippingarcs[next].push_back(n);
    else
      arcsexpecting[next][a.end].push_back(n);
  }
  // Only constituents with arcs, which the parser built, can take more derivations; seeded lexical
  // ones have none. On a repeated (start, end, type) key, emplace keeps the first index.
  for (; indexedconstituents < constituents.size(); ++indexedconstituents) {
    const Constituent& c = *constituents[indexedconstituents];
    if (!c.arcs.empty())
      phraseconstituents.emplace(std::make_tuple(c.start, c.end, c.type),
                                 static_cast<int>(indexedconstituents));
  }
}

// True when target is from itself or appears anywhere below it in any derivation: a depth-first
// walk over the children of every arc of every constituent reached.
bool TransferEngine::buildsOn(int from, int target) const {
  if (from == target) return true;
  if (from < 0 || target < 0 || static_cast<std::size_t>(from) >= constituents.size() ||
      static_cast<std::size_t>(target) >= constituents.size())
    return false;
  const Constituent& t = *constituents[static_cast<std::size_t>(target)];
  const Constituent& f = *constituents[static_cast<std::size_t>(from)];
  // A constituent narrower than the target, or not covering it, cannot contain it.
  if (f.start > t.start || f.end < t.end) return false;
  // Spans nest: only a constituent that covers the target's whole span can
  // have the target below it, so the search stays on that span.
  std::vector<int> todo{from};
  // The seen flags keep a shared child from being walked twice.
  std::vector<bool> seen(constituents.size(), false);
  seen[static_cast<std::size_t>(from)] = true;
  while (!todo.empty()) {
    const Constituent& c = *constituents[static_cast<std::size_t>(todo.back())];
    todo.pop_back();
    for (unsigned a : c.arcs) {
      if (a >= arcs.size()) continue;
      for (unsigned child : arcs[a]->indices) {
        if (static_cast<int>(child) == target) return true;
        if (child >= constituents.size() || seen[child]) continue;
        const Constituent& below = *constituents[child];
        if (below.start > t.start || below.end < t.end) continue;
        seen[child] = true;
        todo.push_back(static_cast<int>(child));
      }
    }
  }
  return false;
}

// Returns 1 when some key of a top category covers the whole sentence, and 0 otherwise, including
// when predictArc reports a missing top category.
int TransferEngine::parse(const std::vector<std::string>& words) {
  seedChart(words);
  indexChart(true);
  int result = 0;
  // The agenda grows while it is read (advanceArc adds new constituents through addKey), so its
  // size is checked on every pass.
  for (std::size_t k = 0; k < agenda.size(); ++k) {
    const int key = agenda[k];
    Constituent& K = *constituents[static_cast<std::size_t>(key)];
    if (parsedebug) {
      std::cout << "\n** Selecting KEY #" << key << " of type '" << K.type << "' starting at "
                << K.start << " ending at " << K.end << std::endl;
      if (stepdebug) stepDebug();
    }
    K.status = Constituent::KEY;

    if (auto it = rulefinder.find(K.type); it != rulefinder.end()) {
      // Each group predicted here gets a dot-0 arc at K's start, and the matching step below then
      // advances it over K itself.
      const std::vector<unsigned> groups = it->second;
      for (unsigned g : groups)
        if (!predictArc(g, key)) return 0;
    }
    // Matching: the arcs that expect K's type where K starts, in arc order.
    // An arc added while matching ends where K ends, after K's start, so
    // it never takes K.
    indexChart();
    std::vector<unsigned> matching;
    if (auto it = arcsexpecting.find(K.type); it != arcsexpecting.end())
      if (auto at = it->second.find(K.start); at != it->second.end()) matching = at->second;
    if (auto it = skippingarcs.find(K.type); it != skippingarcs.end()) {
      // Both lists are in increasing arc order and no arc is in both, so merging them advances the
      // arcs in the order they were made.
      const std::size_t exact = matching.size();
      matching.insert(matching.end(), it->second.begin(), it->second.end());
      std::inplace_merge(matching.begin(), matching.begin() + static_cast<std::ptrdiff_t>(exact),
                         matching.end());
    }
    for (unsigned a : matching)
      if (a < arcs.size() && arcs[a]->status == Arc::ACTIVE)
        advanceArc(a, key, static_cast<int>(k));

    K.status = Constituent::CHART;
    if (parsedebug)
      std::cout << "* Adding KEY #" << key << " starting at " << K.start << " ending at " << K.end
                << " (sent len " << src_sentence_length << ") to chart" << std::endl;
    // A later key that also covers the sentence overwrites topparse, so the last complete parse
    // found is the one kept.
    if (topNode.count(K.type) && K.start == 0 && K.end == src_sentence_length) {
      if (parsedebug) std::cout << "***** COMPLETE PARSE FOUND! *****" << std::endl;
      topparse = key;
      result = 1;
    }
  }
  if (parsedebug && enginedebug)
    std::cout << "Constituents at end of parse " << constituents.size() << ", Arcs: " << arcs.size()
              << std::endl;
  if (skipsort) sortArcsBySkips();
  return result;
}

// Returns false only when the first top category is absent from the first sets; true means parsing
// goes on, whether or not an arc was added.
bool TransferEngine::predictArc(unsigned group, int key) {
  if (group >= parsegroups.size() || parsegroups[group]->trules.empty() ||
      parsegroups[group]->src_rhs.empty())
    return true;
  const ParseGroup& g = *parsegroups[group];
  const Constituent& K = *constituents[static_cast<std::size_t>(key)];
  const std::string& firstid = rules[g.trules[0]]->ruleid;
  indexChart();

  // With first sets on, a key at position 0 may start a group only if the group's left side is in
  // the first set of the top category; elsewhere only if an active arc ending where K starts
  // expects a category whose first set holds it.
  if (usefirstset) {
    bool predicted = false;
    if (K.start == 0) {
      // Without a top category nothing can lead to a complete parse.
      if (!topNode.empty()) {
        // Only the first top category in the set's order is checked.
        const std::string& top = *topNode.begin();
        auto set = curfirst.find(top);
        if (set == curfirst.end()) {
          std::cerr << "Top node " << top << " does not appear in the grammar." << std::endl
                    << "Make sure that topNode is set correctly." << std::endl;
          return false;
        }
        predicted = set->second.count(g.src_lhs) != 0;
      }
    } else if (auto ending = activearcsbyend.find(K.start); ending != activearcsbyend.end()) {
      for (unsigned n : ending->second) {
        const Arc& a = *arcs[n];
        if (a.status != Arc::ACTIVE || a.end != K.start) continue;
        const ParseGroup& ag = *parsegroups[a.rule];
        if (a.dot_position >= ag.src_rhs.size()) continue;
        auto set = curfirst.find(ag.src_rhs[a.dot_position]);
        if (set != curfirst.end() && set->second.count(g.src_lhs)) {
          predicted = true;
          break;
        }
      }
    }
    if (!predicted) {
      if (parsedebug)
        std::cout << "Key LHS not predicted for rule " << firstid << " "
                  << " LHS." << std::endl;
      return true;
    }
  }

  // At most one predicted arc per group and start position.
  if (predictedarcs.count({group, K.start})) {
    {
      if (parsedebug && enginedebug)
        std::cout << "Rejecting new arc " << arcs.size() << " from rule " << firstid
                  << " with rhs[0] of " << g.src_rhs[0] << std::endl;
      if (parsedebug) std::cout << "REJECTED" << std::endl;
      return true;
    }
  }
  auto arc = std::make_unique<Arc>();
  arc->rule = group;
  arc->start = K.start;
  // A predicted arc is empty: it starts and ends at K's start and expects the group's first
  // element.
  arc->end = K.start;
  arcs.push_back(std::move(arc));
  if (parsedebug) std::cout << "ADDED ARC#" << arcs.size() - 1 << std::endl;
  return true;
}

void TransferEngine::advanceArc(unsigned arc, int key, int position) {
  // Arcs are appended below; the objects stay where they are.
  Arc* const A = arcs[arc].get();
  if (A->status != Arc::ACTIVE || A->rule >= parsegroups.size()) return;
  const ParseGroup& g = *parsegroups[A->rule];
  const unsigned dot = A->dot_position;
  if (dot >= g.src_rhs.size() || g.trules.empty()) return;
  Constituent* const K = constituents[static_cast<std::size_t>(key)].get();
  if (g.src_rhs[dot] != K->type) return;
  // The first element must start exactly where the arc ends; later ones may leave a gap up to the
  // allowance, or any gap from kAnySkip on. With the arc ending at 2 and an allowance of 1, keys
  // starting at 2 or 3 are taken and one starting at 4 is not.
  if (dot == 0) {
    if (K->start != A->end) return;
  } else {
    const int allowance = dot - 1 < g.skips.size() ? g.skips[dot - 1] : 0;
    if (K->start < A->end) return;
    // The widening to long long keeps the end plus a large allowance from overflowing.
    if (allowance<kAnySkip&& static_cast<long long>(K->start)> static_cast<long long>(A->end) +
        (allowance > 0 ? allowance : 0))
      return;
  }

  const std::string& firstid = rules[g.trules[0]]->ruleid;
  if (parsedebug) std::cout << "  " << firstid << " (arc #" << arc << ")\t:";
  for (unsigned member : g.trules) {
    // A watched rule in the group switches step debugging on and pauses once, before the group's
    // equations run.
    if (rulewatches.count(rules[member]->ruleid)) {
      stepdebug = true;
      std::cout << std::endl;
      stepDebug();
      break;
    }
  }

  std::vector<unsigned> children;
  children.reserve(A->indices.size() + 1);
  children.assign(A->indices.begin(), A->indices.end());
  // The children are A's children followed by the key, so the key is always the last register in
  // the equations.
  children.push_back(static_cast<unsigned>(key));

  // A is left as it is: a new arc carries the advance, so A can still take other keys later.
  if (dot + 1 < g.src_rhs.size()) {
    auto next = std::make_unique<Arc>();
    next->rule = A->rule;
    next->start = A->start;
    next->end = K->end;
    next->dot_position = dot + 1;
    next->indices = std::move(children);
    arcs.push_back(std::move(next));
    if (parsedebug) {
      std::cout << " extending to create new active arc " << arcs.size() - 1 << " ~ ";
      for (std::size_t e = 0; e < g.src_rhs.size(); ++e)
        std::cout << (e ? " " : "") << (e == dot + 1 ? "* " : "") << g.src_rhs[e];
      std::cout << std::endl;
    }
    return;
  }

  // The last element: complete the group over A's children and K. Only a
  // constituent the parser built takes further derivations; a lexical one
  // has no arcs to hold them.
  indexChart();
  // A parser-built constituent with the same span and category takes this derivation instead of a
  // new constituent being made.
  int packInto = -1;
  if (auto it = phraseconstituents.find(std::make_tuple(A->start, K->end, g.src_lhs));
      it != phraseconstituents.end())
    packInto = it->second;
  if (parsedebug)
    std::cout << " Checking for successful completion of rule: " << firstid << std::endl;
  // A constituent cannot be one of its own parts: a derivation of it from
  // itself (a unary rule NP -> NP, or a chain of them) would make every walk
  // down its trees endless, and transfer could not use it anyway.
  if (packInto >= 0) {
    for (unsigned child : children) {
      if (buildsOn(static_cast<int>(child), packInto)) {
        if (parsedebug)
          std::cout << " Not packing a derivation of constituent #" << packInto
                    << " that is built on it" << std::endl;
        return;
      }
    }
  }

  // A new constituent will get the next index, which the push below gives it; the tree path starts
  // with that index and the group index.
  const int target = packInto >= 0 ? packInto : static_cast<int>(constituents.size());
  const std::string prefix = std::to_string(target) + ":" + std::to_string(A->rule);
  const UKernel::EBlockMain& equations = rules[g.trules[0]]->parseeb;
  // The choice vector counts through every combination of the children's tree paths; counts holds
  // how many paths each child has.
  std::vector<std::size_t> choice(children.size(), 0);
  std::vector<std::size_t> counts(children.size(), 0);
  for (std::size_t i = 0; i < children.size(); ++i)
    counts[i] = constituents[children[i]]->paths.size();
  bool any = true;
  // A child without any path leaves nothing to combine, so the loop does not run.
  for (std::size_t n : counts) any = any && n > 0;

  std::string treepath;
  bool built = false;
  UKernel::FSRegisters firstTried;  // for the observer: the first combination's registers
  // Combinations are tried until one set of equations holds; only the first success is stored, so
  // each completion adds one derivation.
  while (any && !built) {
    treepath = prefix;
    // Register 0 receives the result; registers 1 to n hold the children in order.
    UKernel::FSRegisters regs(children.size() + 1);
    for (std::size_t i = 0; i < children.size(); ++i) {
      const Constituent& child = *constituents[children[i]];
      const std::string& path = child.paths[choice[i]];
      treepath += " " + path;
      // operator[] creates an empty structure for a path that has none yet.
      UKernel::FStruc& stored = treefs[path];
      stored.setName(registerName(i + 1));
      regs[i + 1] = stored;
      if (parsedebug && i + 1 < children.size()) {
        std::cout << " Constituent type '" << child.type << "'" << std::endl;
        if (fsdebug) std::cout << stored << std::endl;
      }
    }
    if (parsedebug) {
      std::cout << " Key type '" << K->type << "'" << std::endl;
      if (fsdebug) std::cout << regs[children.size()] << std::endl;
      if (fsdebug)
        std::cout << " Running parse equations : " << std::endl << equations << std::endl;
    }
    // Only the first combination's registers, taken before its run, are kept for the observer.
    if (observer && firstTried.size() == 0) firstTried = regs;
    built = equations.run(regs);
    if (parsedebug)
      std::cout << (built ? " Unification SUCCEEDED" : " Unification FAILED") << std::endl;
    if (built) {
      regs[0].setName(registerName(0));
      treefs[treepath] = std::move(regs[0]);
      if (enginedebug) std::cout << "Adding fs for treepath: " << treepath << std::endl;
      break;
    }
    // The next combination: the first child's path changes fastest.
    std::size_t i = 0;
    while (i < choice.size() && ++choice[i] == counts[i]) choice[i++] = 0;
    any = i < choice.size();
  }
  if (!built) {
    // A failure is reported only when some combination was tried, with the registers of the first
    // one.
    if (observer && firstTried.size() != 0)
      observer->equationsFailed(TranslationObserver::Stage::Parse, *rules[g.trules[0]], A->start,
                                K->end, firstTried);
    return;
  }

  // The index the completed arc will have once it is pushed at the end.
  const unsigned completed = static_cast<unsigned>(arcs.size());
  if (packInto >= 0) {
    Constituent& c = *constituents[static_cast<std::size_t>(packInto)];
    if (parsedebug)
      std::cout << " Packing into existing constituent of type '" << c.type << "' covering indices "
                << c.start << " to " << c.end << " (#" << packInto << ")" << std::endl;
    // A packed derivation does not put the constituent on the agenda again; it was keyed when it
    // was made.
    c.arcs.push_back(completed);
    c.paths.push_back(treepath);
  } else {
    auto c = std::make_unique<Constituent>();
    c->type = g.src_lhs;
    c->start = A->start;
    c->end = K->end;
    c->length = static_cast<unsigned>(K->end - A->start);
    c->arcs.push_back(completed);
    c->paths.push_back(treepath);
    if (parsedebug)
      std::cout << " Constructing new constituent of type '" << c->type << "' covering indices "
                << c->start << " to " << c->end << " (Const. #" << target << ")" << std::endl;
    constituents.push_back(std::move(c));
    // Only a new constituent goes on the agenda, at the position of the key being processed.
    addKey(target, position);
  }

  // The completed arc keeps the children, which buildsOn and the tree walks read through the
  // constituent's arc list.
  auto done = std::make_unique<Arc>();
  done->rule = A->rule;
  done->start = A->start;
  done->end = K->end;
  done->dot_position = dot + 1;
  done->status = Arc::COMPLETED;
  done->indices = std::move(children);
  arcs.push_back(std::move(done));
  if (enginedebug && parsedebug) std::cout << " Completed arc " << arc << std::endl;
}

void TransferEngine::sortArcsBySkips() {
  for (auto& a : arcs) {
    // An arc's skip count is the number of words left out between its successive children;
    // adjacent or overlapping ones add nothing.
    a->skipcount = 0;
    for (std::size_t j = 1; j < a->indices.size(); ++j) {
      const int gap = constituents[a->indices[j]]->start - constituents[a->indices[j - 1]]->end;
      if (gap > 0) a->skipcount += static_cast<unsigned>(gap);
    }
  }
  for (auto& c : constituents) {
    std::vector<unsigned>& list = c->arcs;
    if (list.size() < 2) continue;
    // A bubble sort by skip count: it is stable, so arcs with equal counts keep their order and
    // the fewest skips come first.
    for (std::size_t pass = 1; pass < list.size(); ++pass)
      for (std::size_t j = 0; j + pass < list.size(); ++j)
        if (arcs[list[j + 1]]->skipcount < arcs[list[j]]->skipcount)
          std::swap(list[j], list[j + 1]);
  }
}
