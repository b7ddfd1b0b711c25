// transfer/engine/morphologyLookup.cpp
// Word lookup through the morphological analysis server: analyses become
// lexical entries, translation rules and chart constituents, and in the
// whole-sentence mode the server also splits the sentence into words.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "kernel/fsRegs.h"
#include "kernel/symbol.h"
#include "transfer/engine/TransferEngine.h"
#include "transfer/engine/morphologyText.h"

namespace {

using UKernel::FStruc;
using UKernel::Path;
using UKernel::Symbol;

// Erases every occurrence of `what`, searching again from the start after each erase, so pieces
// joined by one removal are removed too; it is only called here with a one-character quote.
void removeAll(std::string& text, const std::string& what) {
  for (std::size_t at; (at = text.find(what)) != std::string::npos;) text.erase(at, what.size());
}

// A text as the inside of a quoted rule-file word.
std::string quoted(const std::string& word) {
  // Puts a backslash before each quote and backslash, so `a"b\c` becomes `a\"b\\c` and cannot end
  // the quoted word inside a generated rule.
  std::string out;
  for (char c : word) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

// A span position: a whole decimal number from 0 to `limit`.
bool spanOf(const TransferEngine& e, const FStruc& fs, const char* feature, long limit,
            int& out) {
  std::string text;
  // A missing, non-atomic or empty feature gives no span.
  if (!morphology::atomOf(e, fs, feature, text) || text.empty()) return false;
  char* end = nullptr;
  // strtol only sets errno on failure, so it is cleared first; a value too large for long then
  // shows as ERANGE.
  errno = 0;
  const long v = std::strtol(text.c_str(), &end, 10);
  // The whole text must be the number: "3x" leaves `end` on 'x', "-1" fails `v < 0`, and anything
  // above `limit` is refused before the narrowing cast.
  if (*end != '\0' || errno != 0 || v < 0 || v > limit) return false;
  out = static_cast<int>(v);
  return true;
}

// The atoms of a value: the members of a disjunction, or the one atom.
std::vector<std::string> atomsOf(const TransferEngine& e, const FStruc& fs,
                                 const std::string& feature) {
  std::vector<std::string> atoms;
  UKernel::Value value;
  // An absent feature or a value without a root gives no atoms.
  if (!morphology::valueOf(e, fs, feature, value) || !value.root()) return atoms;
  const auto* root = value.root();
  // Only daughters that are bare atoms (not special, no daughters) are kept; a nested structure
  // inside the disjunction is dropped.
  if (root->data.isSpecial(UKernel::OR)) {
    for (std::size_t i = 0; i < root->size(); ++i) {
      const auto* d = root->daughter(i);
      if (!d->data.isSpecial() && d->size() == 0) atoms.push_back(d->data.read());
    }
  } else if (!root->data.isSpecial() && root->size() == 0) {
    atoms.push_back(root->data.read());
  }
  return atoms;
}

// A category from an analysis goes into rule text as it is: only a plain
// symbol (letters, digits, "_", "-", and bytes of multi-byte characters) can
// be one without changing what the text says.
bool plainSymbol(const std::string& text) {
  // Bytes of 128 and above pass, so UTF-8 letters count as plain; "N-V_2" passes while "N V" or
  // "N)" fails.
  if (text.empty()) return false;
  for (unsigned char c : text)
    if (!std::isalnum(c) && c != '_' && c != '-' && c < 128) return false;
  return true;
}

// Renders a structure through its stream operator for the log lines below.
std::string printed(const FStruc& fs) {
  std::ostringstream os;
  os << fs;
  return os.str();
}

}  // namespace

std::vector<std::string> TransferEngine::wordsFromSentenceAnalyses(const std::string& sentence) {
  // Switches the engine to whole-sentence mode, so later word lookups read their analyses from
  // sentfss instead of asking the server per word.
  morphtype = WHOLESENT;
  std::vector<FStruc> analyses = sentToFS(sentence);
  // A sentence has no more words than bytes: a larger span is garbage and
  // must not make the sentence that long.
  const long limit = static_cast<long>(sentence.size());
  // sentfss ends up holding only analyses with a readable, non-empty span.
  sentfss.clear();
  int length = 0;
  for (FStruc& fs : analyses) {
    int start = 0;
    int end = 0;
    if (!spanOf(*this, fs, "SPANSTART", limit, start) || !spanOf(*this, fs, "SPANEND", limit, end) ||
        end <= start) {
      std::cerr << "Ignoring an analysis without a valid SPANSTART and SPANEND: " << fs
                << std::endl;
      continue;
    }
    // The sentence length is the largest SPANEND kept: analyses spanning 0–1 and 1–3 give three
    // positions.
    length = std::max(length, end);
    sentfss.push_back(std::move(fs));
  }
  if (parsedebug && enginedebug) std::cout << "SENTFSS size is " << sentfss.size() << std::endl;
  // Positions that no one-word analysis names stay empty strings.
  std::vector<std::string> words(static_cast<std::size_t>(length));
  for (const FStruc& fs : sentfss) {
    int start = 0;
    int end = 0;
    // Both reads succeed here, since every analysis in sentfss passed the same checks with the
    // same limit.
    spanOf(*this, fs, "SPANSTART", limit, start);
    spanOf(*this, fs, "SPANEND", limit, end);
    std::string word;
    // Only a one-word analysis names a word, and the first such analysis at a position wins; its
    // lex is put under the case policy.
    if (end == start + 1 && words[static_cast<std::size_t>(start)].empty() && morphology::atomOf(*this, fs, "lex", word))
      words[static_cast<std::size_t>(start)] = applyCasePolicy(word);
  }
  return words;
}

// Returns how many chart constituents were added for the word; an uninitialised morphology client
// or an index outside the sentence adds none.
int TransferEngine::addWordEntriesWithMorphology(const std::string&, int wordindex,
                                                 const std::vector<std::string>& sentwords) {
  if (!morph.inited || wordindex < 0 || static_cast<std::size_t>(wordindex) >= sentwords.size())
    return 0;
  const std::string w = sentwords[static_cast<std::size_t>(wordindex)];
  if (parsedebug) std::cout << "* Checking for morphological analysis on " << w << std::endl;

  // A negative sentence length is clamped to 0, so every span above 0 is then refused.
  const long spanlimit = std::max<long>(src_sentence_length, 0);
  std::vector<FStruc> analyses;
  std::string replytext;
  // Whole-sentence analyses depend on the sentence, not on the word alone, so they are neither
  // looked up in nor written to the word cache.
  bool cacheable = morphtype != WHOLESENT;
  auto cached = morphtype == WHOLESENT ? morphcache.end() : morphcache.find(w);
  if (cached != morphcache.end()) {
    // An empty cached text records that the server had no analysis, so the word adds nothing
    // without another request.
    if (cached->second.empty()) return 0;
    if (parsedebug && enginedebug)
      std::cout << "Found morph cache for " << w << ": " << cached->second << std::endl;
    // In debug mode the text is read again each time rather than taken from morphread.
    if (debug) {
      analyses = morphology::readReplyText(*this, cached->second);
    } else {
      // What the text reads as depends on the case policy.
      std::string key = cached->second;
      key += '\0';
      key += static_cast<char>('0' + normalizecase);
      key += utf8 ? 'u' : 'b';
      auto read = morphread.find(key);
      if (read == morphread.end()) {
        // The parsed-reply cache is emptied wholesale once it reaches kGenCacheLimit entries
        // rather than growing.
        if (morphread.size() >= kGenCacheLimit) morphread.clear();
        read = morphread.emplace(std::move(key), morphology::readReplyText(*this, cached->second))
                   .first;
      }
      analyses = read->second;
    }
    // A cache hit is not written back to the cache.
    cacheable = false;
  } else if (morphtype == SERVER) {
    bool ok = true;
    // wordToFS also switches morphtype to OFF when the exchange fails, and hands back the raw
    // reply for the cache.
    analyses = wordToFS(w, &ok, &replytext);
    // A failed exchange says nothing about the word: it is asked again
    // once a server is connected again.
    cacheable = ok;
  } else if (morphtype == WHOLESENT) {
    if (parsedebug && enginedebug)
      std::cout << "Sent fss size " << sentfss.size() << std::endl
                << "MORPH wordindex " << wordindex << std::endl;
    for (const FStruc& fs : sentfss) {
      // Starting from -1, an analysis whose SPANSTART cannot be read never matches, because
      // wordindex is at least 0 here.
      int start = -1;
      spanOf(*this, fs, "SPANSTART", spanlimit, start);
      if (parsedebug && enginedebug) std::cout << " spanstart " << start << std::endl;
      if (start != wordindex) continue;
      if (parsedebug && enginedebug) std::cout << "Adding " << fs << std::endl;
      analyses.push_back(fs);
    }
  } else if (morphtype == OFF) {
    // Any other mode falls through with no analyses and adds nothing.
    return 0;
  }

  if (parsedebug)
    std::cout << (analyses.empty() ? "  No morphological analysis found"
                                   : "  Adding entries based on morphology into agenda as possible")
              << std::endl;

  int count = 0;
  for (FStruc& analysis : analyses) {
    analysis.setName(Symbol("X0"));
    if (parsedebug && fsdebug) std::cout << " FS from morphology: " << printed(analysis) << std::endl;

    std::string stem;
    std::string stempos;
    if (!morphology::atomOf(*this, analysis, "lex", stem) ||
        !morphology::atomOf(*this, analysis, "pos", stempos)) {
      std::cerr << "Ignoring an analysis of " << w << " without an atomic lex and pos: " << printed(analysis)
                << std::endl;
      continue;
    }
    // A leading backtick on the stem is dropped, so "`dog" is matched as "dog".
    if (!stem.empty() && stem[0] == '`') stem.erase(0, 1);
    stem = applyCasePolicy(stem);
    stempos = applyCasePolicy(stempos);
    if (stem.empty() || stempos.empty()) continue;
    // The pos is spliced into the rule text below as its category, so only a plain symbol may
    // pass.
    if (!plainSymbol(stempos)) {
      std::cerr << "Ignoring an analysis of " << w << " whose pos is not a plain category: " << printed(analysis)
                << std::endl;
      continue;
    }
    if (parsedebug)
      std::cout << " Morphology Word stem " << stem << "; Word pos " << stempos << std::endl;

    // Outside whole-sentence mode an analysis covers exactly its own word.
    int endpos = wordindex + 1;
    if (morphtype == WHOLESENT && !spanOf(*this, analysis, "SPANEND", spanlimit, endpos)) continue;
    // An analysis must cover at least the word it was asked for.
    if (endpos <= wordindex) continue;

    // Each atom of trans becomes a one-word lexical rule: stem "perro", pos N and trans "dog" give
    // `N::N |: ["perro"] -> ["dog"]` with matching form constraints on x0 and y0.
    for (std::string value : atomsOf(*this, analysis, "trans")) {
      value = applyCasePolicy(value);
      // Quotes are stripped from the target before escaping, while the source keeps them escaped.
      removeAll(value, "\"");
      const std::string source = quoted(stem);
      const std::string target = quoted(value);
      const std::string rule = stempos + "::" + stempos + " |: [\"" + source + "\"] -> [\"" +
                               target + "\"]\n" + "(\n(x1::y1)\n((x0 form) = \"" + source +
                               "\")\n" + "((y0 form) = \"" + target + "\")\n" + ")";
      if (parsedebug && enginedebug) std::cout << "New entry: " << rule << std::endl;
      // morphtrans remembers every generated rule text, so a rule is added only on its first
      // appearance.
      if (morphtrans.insert(rule).second) addNewRule(rule);
    }

    // Once addedliterals is set, no further literal constituent is added here.
    if (literals.count(stem) && !addedliterals) {
      const int number = addLeafConstituent("LIT-" + stem, stem, wordindex, endpos, 0, FStruc());
      addedliterals = true;
      if (parsedebug)
        std::cout << "  Adding Literal LIT-" << stem << " constituent " << number << std::endl;
    }

    // Stems not yet in the lexicon are loaded on demand from lexiconfiledb; a stem in neither is
    // skipped.
    if (!srclexicon.count(stem)) {
      if (!lexiconfiledb.count(stem)) continue;
      loadIndexedEntries(stem);
    }
    auto listed = srclexicon.find(stem);
    if (listed == srclexicon.end()) continue;
    std::vector<unsigned> groups;
    bool known = false;
    bool samepos = false;
    // Groups are kept only if their index is in range and they have translation rules; `known`
    // needs at least one whose category is not UNK.
    for (unsigned g : listed->second) {
      if (g >= parsegroups.size() || parsegroups[g]->trules.empty()) continue;
      groups.push_back(g);
      const std::string& category = parsegroups[g]->src_lhs;
      if (category != "UNK" && category != "unk") known = true;
      if (category == stempos) samepos = true;
    }
    if (!known) continue;
    // When a group has the analysis's own pos, only such groups are used: groups N and V with pos
    // V keep only V; with no match, all kept groups are used.
    if (samepos)
      groups.erase(std::remove_if(groups.begin(), groups.end(),
                                  [&](unsigned g) { return parsegroups[g]->src_lhs != stempos; }),
                   groups.end());

    for (unsigned g : groups) {
      const ParseGroup& group = *parsegroups[g];
      std::string covered = stem;
      int groupend = endpos;
      if (group.type == TRule::COMPOUND) {
        // Compounds need sentfss, so they are only built in whole-sentence mode.
        if (morphtype != WHOLESENT) continue;
        const std::size_t n = group.src_rhs_total;
        if (n == 0 || group.src_rhs.size() < n ||
            static_cast<std::size_t>(src_sentence_length - wordindex) < n)
          continue;
        covered.clear();
        int p = wordindex;
        std::size_t k = 0;
        // Each step finds an analysis starting at p whose lex is the next element; rhs [ice,
        // cream] with ice at 2–3 and cream at 3–4 gives covered "ice_cream" and groupend 4.
        for (; p < src_sentence_length && k < n; ++k) {
          bool found = false;
          for (const FStruc& fs : sentfss) {
            int start = -1;
            int end = -1;
            std::string lex;
            if (!spanOf(*this, fs, "SPANSTART", spanlimit, start) || start != p ||
                !spanOf(*this, fs, "SPANEND", spanlimit, end) || !morphology::atomOf(*this, fs, "lex", lex))
              continue;
            if (!lex.empty() && lex[0] == '`') lex.erase(0, 1);
            lex = applyCasePolicy(lex);
            if (lex != group.src_rhs[k]) continue;
            p = end;
            covered += lex;
            if (k + 1 != n) covered += "_";
            found = true;
            break;
          }
          if (!found) break;
        }
        // Every element must be matched: a compound cut short by the end
        // of the sentence is no match.
        if (k != n || covered.empty() || covered.back() == '_') continue;
        groupend = p;
        if (parsedebug) std::cout << " Adding in compound " << covered << std::endl;
      } else if (group.src_rhs_total != 1) {
        continue;
      }

      // Only the group's first translation rule is unified against the analysis.
      const TRule& rule = *rules[group.trules[0]];
      if (parsedebug) {
        std::cout << "* Check lex rule: " << rule.ruleid << std::endl;
        if (fsdebug) std::cout << " Unifying on rules: " << rule.parseeb << std::endl;
      }
      // The analysis is copied into the only register, and the rule's parse equations run on it;
      // the register's resulting structure becomes the constituent's.
      UKernel::FSRegisters regs(1);
      regs[0] = analysis;
      if (!rule.parseeb.run(regs)) {
        if (parsedebug) std::cout << " Unification FAILED" << std::endl;
        continue;
      }
      if (parsedebug) std::cout << " Unification SUCCEEDED" << std::endl;
      ++count;
      const int number =
          addLeafConstituent(group.src_lhs, covered, wordindex, groupend, g, std::move(regs[0]));
      // The new leaf's structure is stored in treefs under its constituent number as text, the
      // same one-node path showParses looks up.
      const FStruc& fs = treefs[std::to_string(number)];
      if (parsedebug) {
        std::cout << " Adding POS '" << group.src_lhs << "' for " << w << " (constituent #"
                  << number << ")";
        if (fsdebug) std::cout << " with FS " << fs;
        std::cout << std::endl;
      }
      if (stepdebug) stepDebug();
    }
  }

  if (cacheable) {
    // The server's own text is cached: the printed form of a structure
    // cannot always be read back (a disjunction prints as "*OR*", which the
    // reader does not take), and the second occurrence of the word would
    // lose its analyses.
    const std::string cachetext = analyses.empty() ? std::string() : replytext;
    if (parsedebug && enginedebug)
      std::cout << "Adding morph cache for " << w << ": " << cachetext << std::endl;
    morphcache[w] = cachetext;
  }
  return count;
}
