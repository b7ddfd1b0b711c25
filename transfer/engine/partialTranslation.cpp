// transfer/engine/partialTranslation.cpp
// Partial translation: covering a sentence without a complete translation by
// the longest chart constituents that translate, chunk lists for lattices,
// n-best lists of combined chunks, and the listing of parse trees.
#include <algorithm>
#include <iostream>
#include <numeric>
#include <set>
#include <sstream>
#include <string>
#include <unordered_set>
#include <vector>

#include "kernel/symbol.h"
#include "transfer/engine/TransferEngine.h"
#include "transfer/engine/translationText.h"

using translationtext::chunkText;
using translationtext::collapseSpaces;
using translationtext::escapeQuotes;
using translationtext::startsWith;

namespace {

// Numbers of all chart constituents, longest first; equal lengths keep chart
// order. Sets every constituent's length on the way.
std::vector<unsigned> byDescendingLength(TransferEngine& e) {
  // Stable sort keeps chart order among equal lengths: lengths [1,3,1,2] give the order [1,3,0,2].
  std::vector<unsigned> order(e.constituents.size());
  std::iota(order.begin(), order.end(), 0u);
  // Callers read the length field set here instead of recomputing end minus start.
  for (auto& c : e.constituents) c->length = static_cast<unsigned>(c->end - c->start);
  std::stable_sort(order.begin(), order.end(), [&e](unsigned a, unsigned b) {
    return e.constituents[a]->length > e.constituents[b]->length;
  });
  return order;
}

// The source word at position p as the chart holds it (case-normalised):
// the word of a one-word lexical or literal constituent there, else the
// matching piece of a multi-word entry covering p, whose words are joined by
// "_". Empty when no entry covers p.
std::string sourceWordAt(const TransferEngine& e, int p) {
  // A constituent without arcs is a leaf; a one-word leaf at p is preferred over any multi-word
  // one.
  for (const auto& c : e.constituents)
    if (c->arcs.empty() && c->start == p && c->end == p + 1 && !c->word.empty()) return c->word;
  const Constituent* best = nullptr;
  // Otherwise the shortest leaf covering p is used, the first in chart order on ties.
  for (const auto& c : e.constituents)
    if (c->arcs.empty() && c->start <= p && p < c->end && !c->word.empty() &&
        (!best || c->end - c->start < best->end - best->start))
      best = c.get();
  if (!best) return "";
  std::vector<std::string> pieces;
  std::size_t from = 0;
  // The entry's word is split at each "_": "ice_cream" covering 2–4 gives pieces [ice, cream].
  for (std::size_t at; (at = best->word.find('_', from)) != std::string::npos; from = at + 1)
    pieces.push_back(best->word.substr(from, at - from));
  pieces.push_back(best->word.substr(from));
  const auto k = static_cast<std::size_t>(p - best->start);
  // With one piece per position, p 3 in that example gives "cream"; when the counts differ the
  // whole word goes at its start and nothing elsewhere.
  if (pieces.size() == static_cast<std::size_t>(best->end - best->start)) return pieces[k];
  return p == best->start ? best->word : "";
}

// The next parse tree: the phrase constituent visited last changes its arc
// fastest. False when every tree has been visited.
bool advanceParseTree(TransferEngine& e, std::vector<unsigned>& stack) {
  // Works like an odometer over the stack: the last constituent advances if it has another arc,
  // otherwise it is reset to arc 0 and popped so the one before it advances.
  while (!stack.empty()) {
    Constituent& top = *e.constituents[stack.back()];
    if (top.current_arc + 1 < top.arcs.size()) {
      ++top.current_arc;
      return true;
    }
    top.current_arc = 0;
    stack.pop_back();
  }
  return false;
}

std::string firstRuleId(const TransferEngine& e, const ParseGroup& g) {
  // Empty when the group has no rules or its first rule index is out of range.
  if (g.trules.empty() || g.trules[0] >= e.rules.size()) return "";
  return e.rules[g.trules[0]]->ruleid;
}

}  // namespace

std::string TransferEngine::bestpartial() {
  const bool savedFindall = findalltrans;
  // Whether every translation is kept follows uselm during this call; the old setting is restored
  // before returning.
  findalltrans = uselm;
  const std::vector<unsigned> order = byDescendingLength(*this);

  std::string result;
  std::string partialtraces;
  std::vector<std::string> translations;
  std::vector<std::string> traces;
  // Greedy left to right: at each position the longest constituent that yields a translation is
  // taken and the position jumps past it.
  for (int p = 0; p < src_sentence_length;) {
    bool chunked = false;
    for (unsigned c : order) {
      const Constituent& k = *constituents[c];
      // Any type containing "LIT-", not only as a prefix, is skipped.
      if (k.start != p || k.type.find("LIT-") != std::string::npos) continue;
      // A nonzero lengthlimit is the ceiling; otherwise uselimits caps chunks at 8 words.
      if (lengthlimit != 0 ? k.length > lengthlimit : uselimits && k.length > 8) continue;
      // An empty allowedpartials lets every type through.
      if (!allowedpartials.empty() && !allowedpartials.count(k.type)) continue;
      const unsigned length = k.length;
      // toprule is cleared so the trace records the rule of this transfer only.
      toprule.clear();
      if (uselimits) {
        lexlimit = 5;
        translimit = 2;
        lexcombolimit = 100;
      }
      transfer(static_cast<int>(c), translations, traces);
      if (translations.empty()) continue;
      // With the language model, translations are ranked with the result so far as context before
      // the first is taken.
      if (uselm) sortByProb(result, "", translations, traces);
      result += translations[0] + " ";
      if (includesource && showtrace > 0)
        partialtraces += "<" +
                         (showtrace == 1 || showtrace == 4 ? toprule
                          : traces.empty()                 ? ""
                                                           : traces[0]) +
                         "> ";
      // A zero-length constituent still advances one position, so the loop always ends.
      p += length > 0 ? static_cast<int>(length) : 1;
      chunked = true;
      break;
    }
    if (!chunked) {
      // No chunk translates here: the word is copied, so that every source
      // word is represented even where only multi-word entries start.
      result += sourceWordAt(*this, p) + " ";
      ++p;
    }
  }
  collapseSpaces(result);
  std::cerr << "LEX " << fromlexicon << " GRA " << fromgrammar << " UNK " << fromunknown
            << " MORPH " << frommorph << " COMP " << fromcompounds << std::endl;
  if (includesource && showtrace > 0) result += "\ntree: " + partialtraces;
  findalltrans = savedFindall;
  return result;
}

// Chunks are appended, not cleared; the return is the total size including chunks already there.
int TransferEngine::partialtransfer(const std::string& phrasetype,
                                    std::vector<std::string>& chunks) {
  std::vector<unsigned> order;
  for (unsigned c : byDescendingLength(*this))
    if (constituents[c]->type == phrasetype) order.push_back(c);
  std::vector<std::string> translations;
  for (unsigned c : order) {
    if (constituents[c]->type.find("LIT-") != std::string::npos) continue;
    const int start = constituents[c]->start;
    // The chunk line gives the last covered position, not the end: a constituent from 2 to 5 gives
    // "2 4 \"...\"".
    const int last = constituents[c]->end - 1;
    transfer(static_cast<int>(c), translations);
    for (const std::string& t : translations)
      chunks.push_back(std::to_string(start) + " " + std::to_string(last) + " \"" + chunkText(t) +
                       "\"");
  }
  return static_cast<int>(chunks.size());
}

int TransferEngine::partialtransferFull(std::vector<std::string>& chunks) {
  for (auto& c : constituents) c->length = static_cast<unsigned>(c->end - c->start);
  // One counter per start position of how many one-word translations it has produced.
  std::vector<unsigned> onewordcount(static_cast<std::size_t>(std::max(src_sentence_length, 0)) + 1,
                                     0);
  std::vector<std::string> translations;
  for (std::size_t c = 0; c < constituents.size(); ++c) {
    const Constituent& k = *constituents[c];
    if (k.end > src_sentence_length || k.start < 0 || startsWith(k.type, "LIT-")) continue;
    const auto start = static_cast<std::size_t>(k.start);
    const int last = k.end - 1;
    const unsigned length = k.length;
    transfer(static_cast<int>(c), translations);
    // The first translation at a start without earlier one-word chunks gets confidence 0.7, else
    // 0.5; each line written lowers it by 0.1.
    double confidence = onewordcount[start] > 0 ? 0.5 : 0.7;
    for (const std::string& t : translations) {
      // A start takes one-word translations while its count is at most translimit, so translimit 2
      // allows 3; longer chunks are not limited.
      if (!(translimit >= onewordcount[start] || length > 1)) continue;
      if (length == 1) ++onewordcount[start];
      const std::string line = std::to_string(start) + " " + std::to_string(last) + " \"" +
                               escapeQuotes(chunkText(t)) + "\"";
      // A line already listed, with any score after it, is not written again.
      const bool listed = std::any_of(chunks.begin(), chunks.end(), [&line](const std::string& s) {
        return startsWith(s, line);
      });
      if (listed) continue;
      std::ostringstream scored;
      // Score is 0.1 per extra word plus confidence: a two-word chunk's first translation scores
      // 0.1 + 0.7 = 0.8, its second 0.7.
      scored << line << " " << (static_cast<double>(length) - 1) * 0.1 + confidence;
      chunks.push_back(scored.str());
      confidence -= 0.1;
    }
  }
  return static_cast<int>(chunks.size());
}

void TransferEngine::nbestpartial(int n, std::vector<std::string>& nbest) {
  // The per-sentence trace strings are computed and dropped.
  std::vector<std::string> nbestinfo;
  nbestpartial(n, nbest, nbestinfo);
}

void TransferEngine::nbestpartial(int n, std::vector<std::string>& nbest,
                                  std::vector<std::string>& nbestinfo) {
  // Fixed limits for n-best work, set on the engine and left in place after the call.
  lexlimit = translimit = lexcombolimit = 125;
  parselimit = transferlimit = 100;
  constexpr std::size_t kChunkLimit = 160000;
  nbest.clear();
  nbestinfo.clear();
  // n of -1 means no limit on the list; 0 or an empty sentence gives empty lists.
  if (src_sentence_length <= 0 || n == 0) return;
  const auto length = static_cast<std::size_t>(src_sentence_length);

  struct Chunk {
    std::string text;
    std::string trace;
    std::size_t next;  // the position after its last word
  };
  std::vector<Chunk> chunks;
  // at[p] holds indexes of chunks starting at p, longest constituents first.
  std::vector<std::vector<std::size_t>> at(length);
  std::vector<unsigned> onewordcount(length, 0);
  std::vector<std::string> translations;
  std::vector<std::string> traces;
  for (unsigned c : byDescendingLength(*this)) {
    if (chunks.size() > 500 || chunks.size() % 500 <= 9)
      std::cout << "chunks " << chunks.size() << std::endl;
    // Collecting stops once more than kChunkLimit chunks exist.
    if (chunks.size() > kChunkLimit) break;
    const Constituent& k = *constituents[c];
    if (k.end > src_sentence_length || k.start < 0 || startsWith(k.type, "LIT-") || k.length > 8)
      continue;
    const auto start = static_cast<std::size_t>(k.start);
    const auto end = static_cast<std::size_t>(k.end);
    const unsigned span = k.length;
    transfer(static_cast<int>(c), translations, traces);
    for (std::size_t i = 0; i < translations.size(); ++i) {
      // The same one-word cap as in partialtransferFull, here with translimit 125.
      if (!(translimit >= onewordcount[start] || span > 1)) continue;
      if (span == 1) ++onewordcount[start];
      std::string text = translations[i];
      // Underscores joining multi-word entries become spaces.
      translationtext::replaceRepeatedly(text, "_", " ");
      collapseSpaces(text);
      at[start].push_back(chunks.size());
      chunks.push_back({text, i < traces.size() ? traces[i] : "", end});
    }
  }
  // A position where nothing translates gets its source word, so that every
  // combination covers the sentence and no word is lost.
  for (std::size_t p = 0; p < length; ++p)
    if (at[p].empty()) {
      at[p].push_back(chunks.size());
      // The fallback word may be empty when no leaf covers the position; the chunk still moves on
      // by one.
      chunks.push_back({sourceWordAt(*this, static_cast<int>(p)), "", p + 1});
    }
  std::cout << "Now producing n-best list" << std::endl;

  // counter[p] picks the chunk used at position p; positions covered by an earlier chunk are
  // skipped, so their counters give repeated texts that the listed set filters out.
  std::vector<std::size_t> counter(length, 0);
  std::unordered_set<std::string> listed;
  for (;;) {
    std::string text;
    std::string info;
    for (std::size_t p = 0; p < length;) {
      const Chunk& chunk = chunks[at[p][counter[p]]];
      text += chunk.text + " ";
      info += chunk.trace + " # ";
      p = chunk.next;
    }
    collapseSpaces(text);
    // Only new texts are kept, and nbestinfo stays aligned with nbest.
    if (listed.insert(text).second) {
      nbest.push_back(text);
      nbestinfo.push_back(info);
      if (nbest.size() % 100 == 0) std::cout << "N-best size " << nbest.size() << std::endl;
      if (n != -1 && nbest.size() >= static_cast<std::size_t>(n)) return;
    }
    // The next combination: an odometer over the positions, the first
    // position fastest.
    std::size_t q = 0;
    while (q < length && counter[q] + 1 >= at[q].size()) ++q;
    if (q == length) return;
    ++counter[q];
    std::fill(counter.begin(), counter.begin() + static_cast<std::ptrdiff_t>(q), 0);
  }
}

int TransferEngine::showParses() {
  // Returns the number of trees printed; no valid top constituent prints none.
  if (topparse < 0 || static_cast<std::size_t>(topparse) >= constituents.size()) return 0;
  if (traversedebug) countParses(topparse);
  // Every constituent starts at its first arc, so the first tree uses arc 0 throughout.
  for (auto& c : constituents) c->current_arc = 0;

  int count = 0;
  std::vector<unsigned> stack;  // phrase constituents of the tree in pre-order
  for (;;) {
    stack.clear();
    std::vector<std::string> patharray;
    std::string path;
    std::string printed;
    // An explicit stack of (constituent, depth); daughters are pushed in reverse so they pop left
    // to right, giving pre-order.
    std::vector<std::pair<unsigned, unsigned>> walk{{static_cast<unsigned>(topparse), 0u}};
    // A grammar whose one-element rules build categories from each other
    // packs a constituent below itself: such a tree would be infinite, and is
    // cut there and not shown.
    std::set<unsigned> seen;
    bool cut = false;
    while (!walk.empty()) {
      const auto [c, depth] = walk.back();
      walk.pop_back();
      const Constituent& k = *constituents[c];
      if (!k.arcs.empty() && !seen.insert(c).second) {
        cut = true;
        continue;
      }
      // Three spaces of indentation per level.
      printed += std::string(3 * depth, ' ');
      // A phrase node's entry is "constituent:rule" and a leaf's is its number; the entries joined
      // by spaces form the treefs key.
      std::string entry = std::to_string(c);
      if (!k.arcs.empty()) {
        const Arc& arc = *arcs[k.arcs[k.current_arc]];
        const ParseGroup& g = *parsegroups[arc.rule];
        entry += ":" + std::to_string(arc.rule);
        stack.push_back(c);
        printed +=
            k.type + " ~ " + firstRuleId(*this, g) + " (" + std::to_string(g.trules.size()) + ")\n";
        for (std::size_t i = arc.indices.size(); i-- > 0;)
          walk.push_back({arc.indices[i], depth + 1});
      } else if (startsWith(k.type, "LIT-")) {
        printed += "\"" + k.word + "\" ~ LITERAL\n";
      } else {
        // A leaf whose lexrule is out of range prints an empty rule id and a count of 0.
        const bool grouped = k.lexrule < parsegroups.size();
        printed += k.type + " - " + k.word + " ~ " +
                   (grouped ? firstRuleId(*this, *parsegroups[k.lexrule]) : "") + " (" +
                   std::to_string(grouped ? parsegroups[k.lexrule]->trules.size() : 0) + ")\n";
      }
      path += (path.empty() ? "" : " ") + entry;
      patharray.push_back(entry);
    }

    // builtfs is set before the structure is found or built and read after; a cached structure
    // leaves it true.
    builtfs = true;
    // A cut tree is neither printed nor counted; the search moves on to the next tree.
    if (cut) {
      if (!advanceParseTree(*this, stack)) break;
      continue;
    }
    UKernel::FStruc fs;
    // Structures are cached by tree path, so a tree seen before is not built again.
    const auto known = treefs.find(path);
    if (traversedebug)
      std::cout << "Tree path = " << path << "\nTree struct " << printed
                << (known != treefs.end() ? "Found matching fs" : "Generating fs.") << std::endl;
    if (known != treefs.end()) {
      fs = known->second;
    } else {
      unsigned counter = 0;
      fs = buildFS(patharray, counter);
      treefs[path] = fs;
    }
    if (builtfs) {
      std::cout << "\nParse# " << count << "\n" << printed;
      if (fsdebug) {
        fs.setName(UKernel::Symbol("X0"));
        std::cout << "F-structure: \n" << fs << "\n";
      }
      ++count;
    } else {
      std::cout << "\nFS Constraints failed.  No parse.\n";
    }
    builtfs = true;

    // The loop ends once every combination of arcs has been visited.
    if (!advanceParseTree(*this, stack)) break;
  }
  std::cout.flush();
  return count;
}
