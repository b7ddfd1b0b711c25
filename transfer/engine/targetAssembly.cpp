// transfer/engine/targetAssembly.cpp
// Lexical transfer and target assembly: target words for the leaves of a
// complete target tree, their combinations, the fill and constraint passes,
// and the translation, tree text and structures of every combination that
// holds; also the translation of a lone lexical constituent.
#include <algorithm>
#include <cstddef>
#include <iostream>
#include <numeric>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "kernel/fsRegs.h"
#include "transfer/engine/TransferEngine.h"
#include "transfer/lattice/latticeLines.h"

using UKernel::FSRegisters;
using UKernel::FStruc;
using UKernel::Symbol;

namespace {

// The candidates of one target leaf: candidate k is entry k of each list.
struct LeafCandidates {
  std::vector<std::string> tlex_word;
  std::vector<FStruc> tlex_fs;
  std::vector<int> tlex_rule;  // -1 for an inserted word

  std::size_t size() const { return tlex_word.size(); }
  void add(std::string word, FStruc fs, int rule) {
    tlex_word.push_back(std::move(word));
    tlex_fs.push_back(std::move(fs));
    tlex_rule.push_back(rule);
  }
};

// A rule with an empty target side yields the empty word.
std::string firstTargetWord(const TRule& r) {
  return r.tgt_rhs.empty() ? std::string() : r.tgt_rhs.front();
}

// Enough registers for every register the block names, and at least `least`.
std::size_t registersFor(const UKernel::_EBlockBase& block, std::size_t least) {
  // Adds one to the highest register index the block names to get a count, so a block naming up to
  // Y3 with least 1 needs 4 registers.
  return std::max<std::size_t>(least, static_cast<std::size_t>(block.readMaxFSIdx()) + 1);
}

// Renders a structure through its stream operator; call results keep structures as this text.
std::string printed(const FStruc& fs) {
  std::ostringstream os;
  os << fs;
  return os.str();
}

// Register names Y0, Y1, ...: symbols live as long as the process.
const Symbol& yName(std::size_t i) {
  // The table grows on demand, so yName(2) on an empty table creates Y0, Y1 and Y2 in turn.
  static std::vector<Symbol> names;
  while (names.size() <= i) names.emplace_back("Y" + std::to_string(names.size()));
  return names[i];
}

// Runs a lexical rule's transfer equations on a register file whose register
// 0 is `y0`, named Y0; the other registers the equations name are empty.
// On success `out` is register 0.
bool runLexicalTransfer(const TransferEngine& e, const TRule& r, const FStruc& y0, bool showY0,
                        FStruc& out) {
  // Asking for at least one register keeps register 0 present even when the equations name none.
  FSRegisters regs(registersFor(r.transfereb, 1));
  regs[0] = y0;
  regs[0].setName(yName(0));
  if (e.transferdebug && e.fsdebug) {
    if (showY0) std::cout << regs[0] << std::endl;
    std::cout << "Unify on rules " << std::endl << r.getTransferEquations() << std::endl;
  }
  // On failure the observer gets the register file as the failed run left it, with -1 for both
  // positions, and `out` is left untouched.
  if (!r.transfereb.run(regs)) {
    if (e.observer)
      e.observer->equationsFailed(TranslationObserver::Stage::LexicalTransfer, r, -1, -1, regs);
    return false;
  }
  // The result is named Y0 again, whatever name the run left on register 0.
  out = std::move(regs[0]);
  out.setName(yName(0));
  return true;
}

// Entries of the category UNK are the ones word lookup makes for words it
// does not know: their target word is the word to write (a copy, a
// replacement or nothing), not a lemma the generator could inflect.
bool isUnknownWordCategory(const std::string& category) {
  // Only these two spellings count; any other capitalisation is treated as an ordinary category.
  return category == "UNK" || category == "unk";
}

// The candidates a rule that held yields from its result structure: one per
// generated surface form when a generation server is connected, else the
// rule's first target word.
void addRuleCandidates(TransferEngine& e, unsigned number, FStruc result, LeafCandidates& out) {
  const TRule& r = *e.rules[number];
  const std::string first = firstTargetWord(r);
  // Without a generation server, or for an unknown-word entry, the rule gives exactly one
  // candidate: its first target word with the unchanged result.
  if (!e.genmorph.inited || isUnknownWordCategory(r.tgt_lhs)) {
    out.add(first, std::move(result), static_cast<int>(number));
    return;
  }
  // The feature name goes through the case policy, so the lookup uses the same case as the
  // generated structures.
  const UKernel::Path lex{Symbol(e.applyCasePolicy("lex"))};
  // Each generated structure becomes its own candidate; a structure without an atomic lex value
  // yields the empty word, and an empty generation result leaves the rule with no candidate at
  // all.
  for (FStruc& generated : e.getGeneratedWord(first, r.tgt_lhs, result)) {
    Symbol value;
    std::string word;
    if (generated.isAtomValue(lex, value)) word = e.applyCasePolicy(value.read());
    out.add(std::move(word), std::move(generated), static_cast<int>(number));
  }
}

// Runs the lexical stage of one transfer tree.
class LexicalStage {
 public:
  // Only references are kept, so the engine and the call must outlive the stage.
  LexicalStage(TransferEngine& engine, TransferCall& call) : e(engine), c(call) {}

  // The order matters: candidates first, then their ordering for pruning, then the first
  // combination (beam or all zeros), then the loop that fills and outputs.
  void run() {
    gatherCandidates();
    // A leaf without candidates has cleared c.found, and nothing after it runs.
    if (!c.found) return;
    if (e.lexprune != 0) orderCandidates();
    // The beam is used only when both a beam width and the language model are set; otherwise
    // enumeration starts from candidate 0 of every leaf.
    lm = e.latticebeam != 0 && e.uselm && c.found;
    if (lm)
      firstBeamCombination();
    else
      tlexcombo.assign(c.tlex.size(), 0);
    runCombinations();
  }

 private:
  // --- Candidates ---

  void gatherCandidates() {
    if (e.transferdebug)
      std::cout << std::endl
                << "** LEXICAL TRANSFER: Generating possible target lexical translations"
                << std::endl;
    // One entry per leaf; the loop stops at the first leaf without candidates, leaving the entries
    // after it empty.
    cands.assign(c.tlex.size(), LeafCandidates());
    for (std::size_t i = 0; i < c.tlex.size() && c.found; ++i) {
      const Constituent& leaf = *c.tconstituents[c.tlex[i]];
      if (leaf.status == Constituent::INSERT)
        insertedWord(leaf, cands[i]);
      else if (leaf.status == Constituent::CREATE)
        createdLeaf(leaf, cands[i]);
      else
        transferredLeaf(c.tlex[i], leaf, cands[i]);
      if (cands[i].size() == 0) {
        if (e.transferdebug)
          std::cout << "Some words have no translation.  Back-tracking..." << std::endl;
        if (e.observer) e.observer->leafWithoutWord(leaf);
        c.found = false;
      }
    }
  }

  void insertedWord(const Constituent& leaf, LeafCandidates& out) {
    // An inserted word has exactly one candidate: its own word with a copy of its backup
    // structure, and rule -1.
    FStruc fs = leaf.backup_fs;
    fs.setName(yName(0));
    if (e.transferdebug)
      std::cout << std::endl
                << "Adding inserted word " << leaf.word << std::endl
                << fs << std::endl;
    out.add(leaf.word, std::move(fs), -1);
  }

  // Loads the indexed lexicon entries of the category once, then tries every
  // lexical rule whose source category is the leaf's category.
  void createdLeaf(const Constituent& leaf, LeafCandidates& out) {
    const std::string& category = leaf.type;
    if (e.transferdebug)
      std::cout << std::endl << "Finding word based on constituent " << category << std::endl;
    auto set = e.poslexicondb.find(category);
    if (set == e.poslexicondb.end()) {
      if (e.transferdebug) std::cout << "Didn't find set for " << category << std::endl;
    } else {
      if (e.transferdebug) std::cout << "Found set for " << category << std::endl;
      // The head set is moved out before the map entry is erased, so the loop never reads through
      // an erased iterator and a later leaf of the same category loads nothing again.
      const std::set<std::string> heads = std::move(set->second);
      e.poslexicondb.erase(set);
      for (const std::string& head : heads) {
        if (e.transferdebug) std::cout << "Adding lex for word: " << head << std::endl;
        e.loadIndexedEntries(head);
      }
    }
    // Rules come in ruleindex order; a rule whose equations fail is skipped without adding
    // anything.
    for (unsigned number : e.createdLeafRules(category)) {
      const TRule& r = *e.rules[number];
      if (e.transferdebug) std::cout << std::endl << "Lex Rule " << r.ruleid << std::endl;
      FStruc result;
      if (!runLexicalTransfer(e, r, leaf.backup_fs, true, result)) continue;
      if (e.transferdebug)
        std::cout << " Lexical Unification SUCCEEDED" << std::endl
                  << " Translation: " << firstTargetWord(r) << std::endl
                  << result << std::endl;
      addRuleCandidates(e, number, std::move(result), out);
    }
  }

  // The rules of the source word's lexical group whose target category is
  // the leaf's category.
  void transferredLeaf(unsigned index, const Constituent& leaf, LeafCandidates& out) {
    if (e.transferdebug)
      std::cout << std::endl
                << "Doing lexical transfer for: " << leaf.type << std::endl
                << leaf.backup_fs << std::endl;
    // A group index past the end yields no candidates, so gatherCandidates then fails the whole
    // tree.
    if (leaf.lexrule >= e.parsegroups.size()) return;
    const std::vector<unsigned>& members = e.parsegroups[leaf.lexrule]->trules;
    std::size_t limit = members.size();
    // With limits on, only the first lexlimit members are tried, matching or not; for example 5
    // members and lexlimit 3 tries positions 0 to 2.
    if (e.uselimits) limit = std::min<std::size_t>(limit, e.lexlimit);
    for (std::size_t pos = 0; pos < limit; ++pos) {
      const unsigned number = members[pos];
      const TRule& r = *e.rules[number];
      if (e.transferdebug && e.enginedebug)
        std::cout << "tlexindex " << index << " pgindex " << leaf.lexrule << " xferindex " << pos
                  << " ruleindex " << number << std::endl;
      if (e.transferdebug) std::cout << "Lex Rule " << r.ruleid << std::endl;
      // The category check comes before the equations, so mismatched rules cost no unification.
      if (r.tgt_lhs != leaf.type) {
        if (e.transferdebug)
          std::cout << "Target POS mismatch: " << r.tgt_lhs << " vs. " << leaf.type << std::endl;
        continue;
      }
      FStruc result;
      if (!runLexicalTransfer(e, r, leaf.backup_fs, false, result)) {
        if (e.transferdebug) std::cout << " Lexical Generation Unification failed" << std::endl;
        continue;
      }
      if (e.transferdebug)
        std::cout << " Lexical Unification succeeded" << std::endl
                  << " Translation: " << firstTargetWord(r) << std::endl
                  << result << std::endl;
      addRuleCandidates(e, number, std::move(result), out);
    }
  }

  // Lowest rule score first; equal scores keep their order.
  void orderCandidates() {
    // The leaves are sorted through an index permutation and rebuilt, so word, structure and rule
    // move together; scores 2, 1, 1 for candidates 0, 1, 2 give the order 1, 2, 0.
    for (LeafCandidates& leaf : cands) {
      if (leaf.size() < 2) continue;
      std::vector<std::size_t> order(leaf.size());
      std::iota(order.begin(), order.end(), 0);
      std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return ruleScore(leaf.tlex_rule[a]) < ruleScore(leaf.tlex_rule[b]);
      });
      LeafCandidates sorted;
      for (std::size_t k : order)
        sorted.add(std::move(leaf.tlex_word[k]), std::move(leaf.tlex_fs[k]), leaf.tlex_rule[k]);
      leaf = std::move(sorted);
    }
  }

  double ruleScore(int rule) const {
    // An inserted word (rule -1) scores 0.
    return rule < 0 ? 0.0 : static_cast<double>(e.rules[static_cast<unsigned>(rule)]->score);
  }

  // --- Combinations ---

  // The language-model beam over the leaves, left to right, from the
  // prefixes of the call.
  void firstBeamCombination() {
    // Each beam entry is a text and its combination; with no prefixes the beam starts from one
    // empty text, so every text then begins with a space.
    prestrings = c.prefixes;
    if (prestrings.empty()) prestrings.emplace_back();
    precombos.assign(prestrings.size(), std::string());
    for (std::size_t i = 0; i < cands.size(); ++i) {
      std::vector<double> nextscores;
      std::vector<std::string> nextstrings, nextcombos;
      for (std::size_t p = 0; p < prestrings.size(); ++p) {
        for (std::size_t k = 0; k < cands[i].size(); ++k) {
          // Every surviving entry is extended by every candidate of leaf i, and insertRankLex
          // decides which extensions enter the next beam.
          const std::string text = prestrings[p] + " " + cands[i].tlex_word[k];
          // The combination text records candidate positions: leaf 0 at candidate 1 then leaf 1 at
          // candidate 0 gives "1:0".
          const std::string combo =
              i == 0 ? std::to_string(k) : precombos[p] + ":" + std::to_string(k);
          // The probability passes through float, so the ranking score keeps only float precision.
          const double score = static_cast<float>(e.stringProb(text));
          if (e.filldebug && e.enginedebug)
            std::cout << "lex index " << i << " preindex " << p << " nextIndex " << k << std::endl
                      << "Next score: " << score << std::endl
                      << "combos " << combo << std::endl
                      << "Insert rank..." << std::endl;
          e.insertRankLex(score, text, combo, nextscores, nextstrings, nextcombos);
          if (e.filldebug && e.enginedebug) std::cout << "Trim (if necessary)" << std::endl;
        }
      }
      prestrings = std::move(nextstrings);
      precombos = std::move(nextcombos);
    }
    // An empty beam marks every combination done, so no fill runs; otherwise the first ranked
    // entry is tried first.
    lexcomboIndex = 0;
    if (precombos.empty())
      alllexcombos = true;
    else
      readCombo(precombos[0]);
  }

  // A combination text: candidate positions leaf by leaf, separated by ":".
  void readCombo(const std::string& text) {
    // Digits build a number and each ":" closes one leaf; positions past the last leaf are
    // dropped, missing ones stay 0, and other characters are ignored, so "2:10" gives 2 and 10.
    tlexcombo.assign(cands.size(), 0);
    std::size_t leaf = 0;
    unsigned value = 0;
    for (char ch : text) {
      if (ch == ':') {
        if (leaf < tlexcombo.size()) tlexcombo[leaf] = value;
        ++leaf;
        value = 0;
      } else if (ch >= '0' && ch <= '9') {
        value = value * 10 + static_cast<unsigned>(ch - '0');
      }
    }
    if (leaf < tlexcombo.size()) tlexcombo[leaf] = value;
  }

  void runCombinations() {
    lexcombocount = 0;
    // The loop ends when enumeration is exhausted or found is cleared.
    while (!alllexcombos && c.found) {
      if (lm && e.transferdebug) std::cout << " Combos " << precombos[lexcomboIndex] << std::endl;
      if (e.transferdebug)
        std::cout << std::endl << "Running lexical combination " << lexcombocount << std::endl;
      ++lexcombocount;
      // The count is checked after the increment, so at most lexcombolimit combinations run; with
      // a limit of 2 the third pass breaks.
      if (e.uselimits && lexcombocount > e.lexcombolimit) break;

      // The filters are copied for each combination because chooseWords erases the ones it lets
      // through.
      attemptlexfilters = c.attemptfilters;
      // Every target structure is reset from its backup so a previous combination's fill leaves
      // nothing behind.
      for (auto& t : c.tconstituents) t->fs = t->backup_fs;
      // chooseWords may clear filled; the fill runs only when no chosen rule was refused.
      e.filled = true;
      chooseWords();
      if (e.filled) e.fillTargetFS(0, c.tconstituents, c.tarcs);
      if (e.transferdebug) std::cout << (e.filled ? "Fill successful" : "Fill failed") << std::endl;
      if (e.filled) {
        output();
        // Unless every translation is wanted, the first combination that fills ends the loop; with
        // limits on, passing translimit also ends it.
        if (!e.findalltrans || (e.uselimits && c.totalTranslations > e.translimit)) break;
      }
      // Failed combinations advance too, so one refused word does not stop the search.
      nextCombination();
    }
  }

  // Puts the chosen candidates into the leaves and checks their rules
  // against the fail list and the one-time filters.
  void chooseWords() {
    const bool trace = e.transferdebug || e.minimaldebug;
    for (std::size_t i = 0; i < c.tlex.size(); ++i) {
      Constituent& leaf = *c.tconstituents[c.tlex[i]];
      const std::size_t k = tlexcombo[i];
      // The candidate is copied into the leaf, so the fill works on the leaf and the candidate
      // lists stay unchanged for later combinations.
      leaf.fs = cands[i].tlex_fs[k];
      leaf.word = cands[i].tlex_word[k];
      leaf.tlexrule = cands[i].tlex_rule[k];
      if (leaf.tlexrule < 0) {
        if (trace) std::cout << "Lex rule " << i << " LITERAL " << leaf.word << std::endl;
        continue;
      }
      const TRule& r = *e.rules[static_cast<unsigned>(leaf.tlexrule)];
      if (trace) std::cout << "Lex rule " << i << " " << r.ruleid << std::endl;
      // A refused rule does not stop the loop, so the remaining leaves still get their words; the
      // observer hears only of the first refusal, while filled is still true.
      if (e.rulefaillist.count(r.ruleid)) {
        if (trace) std::cout << "Rule " << r.ruleid << " on fail list" << std::endl;
        if (e.observer && e.filled) e.observer->ruleRefused(r, leaf.srcindex, -1, -1, true);
        e.filled = false;
      }
      auto filter = attemptlexfilters.find(r.rulename);
      if (filter != attemptlexfilters.end()) {
        // A filter names the one ruleindex allowed for a rule name; once a matching leaf passes,
        // the filter is erased, and later leaves with that name are no longer checked in this
        // combination.
        if (filter->second != r.ruleindex) {
          if (trace) std::cout << "Rule " << r.ruleid << " filtered out." << std::endl;
          if (e.observer && e.filled)
            e.observer->ruleRefused(r, leaf.srcindex, -1, filter->second, true);
          e.filled = false;
        } else {
          if (trace)
            std::cout << "Rule " << r.ruleid << " on one time filter list.  Letting through."
                      << std::endl;
          attemptlexfilters.erase(filter);
        }
      }
    }
  }

  void nextCombination() {
    if (e.transferdebug && e.enginedebug) std::cout << "Checking for next lexcombo" << std::endl;
    // In beam mode the next combination is the next ranked entry, up to the beam width and the
    // number of entries.
    if (lm) {
      ++lexcomboIndex;
      if (lexcomboIndex < e.latticebeam && lexcomboIndex < precombos.size())
        readCombo(precombos[lexcomboIndex]);
      else
        alllexcombos = true;
    } else {
      nextByDepth();
    }
    if (alllexcombos && e.transferdebug && e.enginedebug)
      std::cout << "Alllexcombos true" << std::endl;
  }

  // The next combination in order of depth: all combinations whose largest
  // position is the level come before those of the next level; within a
  // level the first leaf changes fastest.
  void nextByDepth() {
    // Example with two leaves of three candidates: after 0,0 come 1,0, 0,1 and 1,1 at level 1,
    // then level 2 yields 2,0 but skips 1,0, which holds no 2 and was already run.
    for (;;) {
      if (e.transferdebug && e.enginedebug)
        std::cout << "deepestlevel " << deepestlexlevel << std::endl;
      bool increased = false;
      for (std::size_t i = 0; i < tlexcombo.size(); ++i) {
        // Like an odometer: the first leaf that is below the level and has a further candidate is
        // increased, and the leaves before it go back to 0.
        if (tlexcombo[i] < deepestlexlevel && tlexcombo[i] + 1 < cands[i].size()) {
          ++tlexcombo[i];
          increased = true;
          break;
        }
        tlexcombo[i] = 0;
      }
      if (!increased) {
        bool deeper = false;
        for (const LeafCandidates& leaf : cands)
          deeper = deeper || leaf.size() > deepestlexlevel + 1;
        if (!deeper) {
          alllexcombos = true;
          return;
        }
        ++deepestlexlevel;
        continue;
      }
      // Only combinations that hold the current level somewhere are new; the others were run at a
      // lower level.
      if (std::find(tlexcombo.begin(), tlexcombo.end(), deepestlexlevel) != tlexcombo.end()) break;
    }
    // With pruning, reaching a level past lexprune ends the search before that combination runs,
    // so lexprune 1 keeps positions 0 and 1.
    if (e.lexprune != 0 && deepestlexlevel > e.lexprune) alllexcombos = true;
  }

  // --- Output of one combination ---

  void output() {
    std::string translation;
    std::vector<std::string> wordfss;
    for (std::size_t i = 0; i < c.tlex.size(); ++i) {
      const std::string& word = c.tconstituents[c.tlex[i]]->word;
      translation += word;
      // No space follows an empty word, so the words "a", "" and "b" give "a b".
      if (i + 1 < c.tlex.size() && !word.empty()) translation += ' ';
      // The candidate's structure is recorded before fill, not the leaf's filled structure.
      wordfss.push_back(printed(cands[i].tlex_fs[tlexcombo[i]]));
    }

    // Only the leaves of c.tlex print words in the tree; other nodes without arcs print nothing.
    isLeaf.assign(c.tconstituents.size(), false);
    for (unsigned t : c.tlex) isLeaf[t] = true;
    // The score totals are reset here because treeText adds each arc's rule score for this output.
    arcTotalscore = 0;
    arcRulecount = 0;
    std::string gentree = "(";
    if (!c.tconstituents.empty()) treeText(0, gentree);
    gentree += ")";

    if (e.transferdebug)
      std::cout << "* TRANSLATION: " << translation << std::endl
                << "  SOURCE: " << c.sourcetext << std::endl;
    if (e.transferdebug || e.minimaldebug) {
      std::cout << std::endl << "Depth-first traversal of Generated Syntax Tree " << std::endl;
      if (!c.tconstituents.empty()) traceTree(0, "");
    }
    if (e.transferdebug) std::cout << "Gen tree " << gentree << std::endl;

    // The top rule is set only once, by the first translation that reaches output.
    if (e.toprule.empty()) e.toprule = c.tmptoprule;

    // Sentence results go into parallel lists, one entry each per translation; an empty tree
    // stores a default-constructed structure text.
    if (e.transtype == TransferEngine::SENTENCE) {
      ++c.totalTranslations;
      c.translations.push_back(translation);
      c.sourcetexts.push_back(c.sourcetext);
      c.traces.push_back(gentree);
      if (c.tconstituents.empty()) {
        c.target_fstructs.emplace_back();
      } else {
        // The top structure is renamed Y0 in place before printing.
        FStruc& top = c.tconstituents[0]->fs;
        top.setName(yName(0));
        c.target_fstructs.push_back(printed(top));
      }
      c.target_wordfss.push_back(std::move(wordfss));
      return;
    }
    latticeOutput(translation, gentree);
  }

  void latticeOutput(const std::string& translation, const std::string& gentree) {
    std::string text = translation;
    // Repeated passes collapse every run of spaces, so "a   b" becomes "a b".
    for (std::size_t at; (at = text.find("  ")) != std::string::npos;) text.erase(at, 1);

    double rulescore;
    // In the log domain the scores are summed; otherwise they are averaged, so scores 2 and 4 give
    // 3; with no rules the defaults are -10 and 0.01.
    if (e.logdomain)
      rulescore = arcRulecount > 0 ? arcTotalscore : -10;
    else
      rulescore = arcRulecount > 0 ? arcTotalscore / arcRulecount : 0.01;

    // The arc spans the source constituent the call started from.
    const Constituent& source = *e.constituents[static_cast<std::size_t>(c.startconst)];
    LatticeTranslation t;
    LatticeArc& a = t.arc;
    a.start = source.start;
    a.end = source.end;
    a.tgt = escapeQuotes(text);
    a.src = c.sourcetext;
    // Trace modes: 1 is the source category, 2 and 3 the escaped tree, 4 the top rule; any other
    // value leaves the trace unset.
    if (e.showtrace == 1) a.trace = "@" + source.type;
    if (e.showtrace == 2 || e.showtrace == 3) a.trace = escapeQuotes(gentree);
    if (e.showtrace == 4) a.trace = "@" + c.tmptoprule;
    if (e.usearcscores) {
      std::ostringstream os;
      os << " " << rulescore << " ";
      t.scorepart = os.str();
    } else {
      t.scorepart = " 1 ";
    }
    a.rulescore = rulescore;
    a.wordcount = c.srcwordcount;
    // The grammar count is the source word count too.
    a.grammarcount = c.srcwordcount;
    a.compoundcount = c.srccompcount;
    if (e.latticebeam != 0 && e.uselm) a.score = a.probscore = e.stringProb(text);
    // A translation counts only when it was emitted.
    if (emitLatticeTranslation(e, t)) ++c.totalTranslations;
  }

  // Pre-order: a phrase node with its rule and children, a leaf with its
  // word. A phrase node whose rule had an empty target side has neither arc
  // nor word and is left out, so the leaves stay the words of the translation.
  void treeText(unsigned t, std::string& out) {
    const Constituent& node = *c.tconstituents[t];
    if (!node.arcs.empty()) {
      // The node's current arc picks the rule, so the tree shows the derivation fill used.
      const Arc& arc = *c.tarcs[node.arcs[node.current_arc]];
      const TRule& r = *e.rules[arc.rule];
      out += "(" + r.ruleid + " ";
      arcTotalscore += r.score;
      ++arcRulecount;
      for (unsigned child : arc.indices) treeText(child, out);
      out += ") ";
    } else if (isLeaf[t]) {
      if (node.tlexrule < 0) {
        out += "(LITERAL '" + node.word + "') ";
      } else {
        out += "(" + e.rules[static_cast<unsigned>(node.tlexrule)]->ruleid;
        // Mode 3 appends the source position, counted from 1.
        if (e.showtrace == 3) out += ":" + std::to_string(node.srcindex + 1);
        out += " '" + node.word + "') ";
      }
    }
  }

  // Each level is indented three more spaces; "~" precedes a rule and "-" precedes a leaf's word.
  void traceTree(unsigned t, const std::string& indent) {
    const Constituent& node = *c.tconstituents[t];
    if (!node.arcs.empty()) {
      const Arc& arc = *c.tarcs[node.arcs[node.current_arc]];
      std::cout << indent << node.type << " ~ " << e.rules[arc.rule]->ruleid << std::endl;
      for (unsigned child : arc.indices) traceTree(child, indent + "   ");
    } else if (isLeaf[t]) {
      std::cout << indent << node.type << " - " << node.word << " ~ "
                << (node.tlexrule < 0 ? std::string("LITERAL")
                                      : e.rules[static_cast<unsigned>(node.tlexrule)]->ruleid)
                << std::endl;
    }
  }

  TransferEngine& e;
  TransferCall& c;
  std::vector<LeafCandidates> cands;  // per leaf of c.tlex

  std::vector<unsigned> tlexcombo;  // chosen candidate per leaf
  // The all-zero first combination is level 0, so depth enumeration starts at level 1.
  unsigned deepestlexlevel = 1;
  bool alllexcombos = false;
  unsigned lexcombocount = 0;
  // The filters still open in the current combination.
  std::map<std::string, int> attemptlexfilters;

  // Language-model beam.
  bool lm = false;
  std::vector<std::string> prestrings, precombos;
  // Position of the current combination in precombos.
  std::size_t lexcomboIndex = 0;

  // Per output.
  std::vector<bool> isLeaf;
  double arcTotalscore = 0;
  int arcRulecount = 0;
};

}  // namespace

// A fresh stage per call, so no enumeration state carries over between trees.
void TransferEngine::lexicalStage(TransferCall& call) { LexicalStage(*this, call).run(); }

// The cached lists are kept per source category and rebuilt from scratch when the rule store's
// generation changes or the rule list got shorter; otherwise only rules added since the last call
// are indexed.
const std::vector<unsigned>& TransferEngine::createdLeafRules(const std::string& category) {
  if (createdleafgeneration != rulestoregeneration || createdleafcovered > rules.size()) {
    createdleafrules.clear();
    createdleafcovered = 0;
    createdleafgeneration = rulestoregeneration;
  }
  // Rules only appended since the last call: each goes after the rules of
  // lower or equal index, which all have lower numbers.
  for (; createdleafcovered < rules.size(); ++createdleafcovered) {
    const TRule& r = *rules[createdleafcovered];
    // Phrase rules never translate a created leaf.
    if (r.type == TRule::PHRASE) continue;
    std::vector<unsigned>& list = createdleafrules[r.src_lhs];
    // upper_bound on ruleindex keeps each list sorted by ruleindex, with equal indices in the
    // order they were added.
    auto at = std::upper_bound(
        list.begin(), list.end(), r.ruleindex,
        [this](int index, unsigned number) { return index < rules[number]->ruleindex; });
    list.insert(at, static_cast<unsigned>(createdleafcovered));
  }
  // An unknown category gets a shared empty list.
  static const std::vector<unsigned> none;
  auto it = createdleafrules.find(category);
  return it == createdleafrules.end() ? none : it->second;
}

// Fills post-order: each child is filled first, then the node's constraint and fill equations run
// on Y0 for the node and Y1 to Ym for the children; a node without arcs returns its structure
// unchanged.
FStruc TransferEngine::fillTargetFS(unsigned t,
                                    std::vector<std::unique_ptr<Constituent>>& tconstituents,
                                    std::vector<std::unique_ptr<Arc>>& tarcs) {
  Constituent& node = *tconstituents[t];
  if (node.arcs.empty()) return node.fs;
  const Arc& arc = *tarcs[node.arcs[node.current_arc]];
  const TRule& r = *rules[arc.rule];
  const std::size_t m = arc.indices.size();
  // At least m+1 registers, and more if either block names a higher one; two children with blocks
  // naming up to Y4 give 5.
  FSRegisters regs(registersFor(r.filleb, registersFor(r.constrainteb, m + 1)));
  regs[0] = node.fs;
  regs[0].setName(yName(0));
  for (std::size_t i = 0; i < m; ++i) {
    // A child's failure clears filled, but the parent's equations still run on the child's
    // returned structure.
    regs[i + 1] = fillTargetFS(arc.indices[i], tconstituents, tarcs);
    regs[i + 1].setName(yName(i + 1));
  }
  if (filldebug) {
    std::cout << "Fill " << std::endl << regs[0] << std::endl;
    std::cout << "Running Constraint equations (Rule " << r.ruleid << ") " << std::endl
              << r.getConstraintEquations() << std::endl;
    for (std::size_t i = 0; i < m; ++i) std::cout << regs[i + 1] << std::endl;
  }
  // On a constraint failure the fill equations are skipped and node.fs stays as it was.
  if (!r.constrainteb.run(regs)) {
    if (observer && filled)
      observer->equationsFailed(TranslationObserver::Stage::Constraint, r, -1, -1, regs);
    if (filldebug)
      std::cout << "  Yn<-Yn Constraints failed for rule " << r.rulename << "," << r.ruleindex
                << std::endl;
    filled = false;
    return std::move(regs[0]);
  }
  if (filldebug) {
    std::cout << "  Yn<-Yn Constraints succeeded" << std::endl;
    std::cout << "Running Fill equations: (Rule " << r.ruleid << ") " << std::endl
              << r.getFillEquations() << std::endl;
  }
  if (r.filleb.run(regs)) {
    if (filldebug)
      std::cout << "Fill step succeeded. Output:  " << std::endl << regs[0] << std::endl;
    // Only a successful fill writes back into the node; the observer is told only of the first
    // failure, while filled is still true.
    node.fs = regs[0];
  } else {
    if (observer && filled)
      observer->equationsFailed(TranslationObserver::Stage::Fill, r, -1, -1, regs);
    if (filldebug)
      std::cout << "Fill failed for rule " << r.rulename << "," << r.ruleindex << std::endl;
    filled = false;
  }
  return std::move(regs[0]);
}

int TransferEngine::lexicalOnlyTransfer(TransferCall& call) {
  const Constituent& source = *constituents[static_cast<std::size_t>(call.startconst)];
  // The source text is the word of the one constituent.
  call.sourcetext = source.word;
  if (transferdebug)
    std::cout << std::endl << "* Lexical-only translation for " << source.word << std::endl;
  // A literal has no lexical group of its own (its lexrule is 0, which is
  // some other word's group), so it has no lexical translation.
  if (source.type.compare(0, 4, "LIT-") == 0 || source.lexrule >= parsegroups.size())
    return static_cast<int>(call.totalTranslations);
  // The member list is copied before the loop.
  const std::vector<unsigned> members = parsegroups[source.lexrule]->trules;
  for (std::size_t pos = 0; pos < members.size(); ++pos) {
    if (uselimits && pos > lexlimit) break;
    // With pruning, lexprune translations are enough.
    if (lexprune != 0 && call.totalTranslations >= lexprune) break;
    // This check runs before each rule, so a single rule that yields several generated forms can
    // still add more than one translation.
    if (call.totalTranslations == 1 && !findalltrans) return 1;

    const unsigned number = members[pos];
    const TRule& r = *rules[number];
    if (transferdebug) std::cout << "Lex Rule ID " << r.ruleid << std::endl;
    FStruc result;
    // The equations run on an empty structure as Y0, since a lone constituent has no target
    // structure.
    if (!runLexicalTransfer(*this, r, FStruc(), false, result)) {
      if (transferdebug) std::cout << " Single-word Transfer Unification failed" << std::endl;
      continue;
    }
    if (transferdebug)
      std::cout << " Single-word Transfer Unification succeeded" << std::endl
                << " Translation: " << firstTargetWord(r) << std::endl;
    LeafCandidates cands;
    addRuleCandidates(*this, number, std::move(result), cands);

    for (std::size_t k = 0; k < cands.size(); ++k) {
      const std::string& word = cands.tlex_word[k];
      if (toprule.empty()) toprule = r.ruleid;
      std::string tree = "(" + r.ruleid;
      if (showtrace == 3) tree += ":" + std::to_string(source.srcindex + 1);
      tree += " '" + word + "')";

      if (transtype == SENTENCE) {
        const std::string fs = printed(cands.tlex_fs[k]);
        ++call.totalTranslations;
        call.translations.push_back(word);
        call.traces.push_back(tree);
        call.target_fstructs.push_back(fs);
        // The word structure list holds the one structure.
        call.target_wordfss.push_back({fs});
        call.sourcetexts.push_back(call.sourcetext);
        continue;
      }
      LatticeTranslation t;
      LatticeArc& a = t.arc;
      a.start = source.start;
      a.end = source.end;
      // The lattice reader ends a quoted text at the first double quote
      // without a backslash, so quotes inside the texts are escaped.
      a.tgt = escapeQuotes(word);
      a.src = escapeQuotes(call.sourcetext);
      if (showtrace == 1) a.trace = "@" + source.type;
      if (showtrace == 2 || showtrace == 3) a.trace = escapeQuotes(tree);
      if (showtrace == 4) a.trace = "@" + r.ruleid;
      // The score part is fixed here, with no rule scores to combine.
      t.scorepart = usearcscores ? " 0.001 " : " 1 ";
      if (latticebeam != 0 && uselm) a.score = a.probscore = stringProb(word);
      a.rulescore = logdomain ? -10 : 0;
      // The word count is the size of the rule's source side, and compound rules count those words
      // as compound words too.
      a.wordcount = static_cast<int>(r.src_rhs_total);
      a.grammarcount = 0;
      a.compoundcount = r.type == TRule::COMPOUND ? static_cast<int>(r.src_rhs_total) : 0;
      // Only the upper-case category counts as unknown here.
      const bool unknown = source.type == "UNK";
      a.unkcount = unknown ? 1 : 0;
      a.lexcount = unknown ? 0 : static_cast<int>(r.src_rhs_total);
      if (emitLatticeTranslation(*this, t)) ++call.totalTranslations;
    }
  }
  return static_cast<int>(call.totalTranslations);
}
