// tests/transfer/engine/RuleStoreReloadTest.cpp
// Reloads that take unchanged rules back leave exactly the store that
// storing every rule anew leaves: an engine that reuses rules and one that
// does not go through the same long run of edited files, reloads, clearing,
// added and deleted rules, and are compared after every step.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/RunProgram.h"
#include "tests/transfer/StreamCapture.h"
#include "transfer/engine/TransferEngine.h"

namespace {

using testsupport::TempDir;

// Everything the store holds and that the reader set in each rule, as text.
std::string FullSnapshot(const TransferEngine& e) {
  std::ostringstream os;
  for (std::size_t n = 0; n < e.rules.size(); ++n) {
    const TRule& r = *e.rules[n];
    os << n << " " << r.ruleid << " " << r.file << ":" << r.line << " type " << r.type
       << " score " << r.score << " specificity " << r.specificity << "\n"
       << r;
  }
  for (std::size_t g = 0; g < e.parsegroups.size(); ++g) {
    const ParseGroup& p = *e.parsegroups[g];
    os << "group " << g << " " << p.src_lhs << " " << p.src_rhs_total << " type " << p.type
       << " score " << p.score << " [";
    for (const std::string& s : p.src_rhs) os << s << " ";
    os << "] skips";
    for (int s : p.skips) os << " " << s;
    os << " members";
    for (unsigned t : p.trules) os << " " << t;
    os << "\n";
  }
  for (const auto* index : {&e.rulefinder, &e.srclexicon}) {
    os << "index\n";
    for (const auto& [first, groups] : *index) {
      os << first << " ->";
      for (unsigned g : groups) os << " " << g;
      os << "\n";
    }
  }
  std::map<std::size_t, std::vector<unsigned>> byKey(e.groupindex.begin(), e.groupindex.end());
  if (e.groupindexed == e.parsegroups.size())
    for (const auto& [key, groups] : byKey) {
      os << key << " =>";
      for (unsigned g : groups) os << " " << g;
      os << "\n";
    }
  for (const auto& [id, number] : e.rulelookup) os << id << "=" << number << " ";
  os << "\n";
  for (const auto& [name, indices] : e.ruleids) {
    os << name << ":";
    for (int i : indices) os << " " << i;
    os << "\n";
  }
  for (const std::string& l : e.literals) os << l << " ";
  os << "\nwatches";
  for (const std::string& w : e.rulewatches) os << " " << w;
  os << "\nfails";
  for (const std::string& w : e.rulefaillist) os << " " << w;
  os << "\n";
  return os.str();
}

// One lexical entry of a generated lexicon. Entries with the same category,
// source word and `number` have the same parse equations: one group.
struct Entry {
  std::string cat;
  int index = 0;
  std::string sl;
  std::string tl;
  bool number = false;
  int score = 0;  // 0: no score equation
};

std::string EntryText(const Entry& x) {
  std::string t = "{" + x.cat + "," + std::to_string(x.index) + "}\n" + x.cat + "::" + x.cat +
                  " |: [\"" + x.sl + "\"] -> [\"" + x.tl + "\"]\n(\n(x1::y1)\n((x0 form) = \"" +
                  x.sl + "\")\n";
  if (x.number) t += "((x0 num) = sg)\n";
  t += "((y0 form) = \"" + x.tl + "\")\n";
  if (x.score != 0) t += "(*score* " + std::to_string(x.score) + ")\n";
  return t + ")\n\n";
}

// Entries in ID order, as the refinement side writes a lexicon.
std::string LexiconText(std::vector<Entry>& entries) {
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    return a.cat != b.cat ? a.cat < b.cat : a.index < b.index;
  });
  std::string text;
  for (const Entry& x : entries) text += EntryText(x);
  return text;
}

std::string GrammarText(int score, bool withEntry) {
  std::string t =
      "{S,1}\nS::S : [NP VP] -> [NP VP]\n(\n(X1::Y1)\n(X2::Y2)\n)\n\n"
      "{NP,1}\nNP::NP : [N] -> [N]\n(\n(X1::Y1)\n(*score* " +
      std::to_string(score) +
      ")\n)\n\n"
      "{NP,2}\nNP::NP : [ADJ N] -> [N ADJ]\n(\n(X1::Y2)\n(X2::Y1)\n)\n\n"
      "{VP,1}\nVP::VP : [V] -> [V]\n(\n(X1::Y1)\n)\n\n";
  // A lexical entry in the grammar that shares a group with the lexicon's
  // first noun.
  if (withEntry)
    t += "{G,1}\nN::N |: [\"w0\"] -> [\"g\"]\n(\n(x1::y1)\n((x0 form) = \"w0\")\n"
         "((y0 form) = \"g\")\n)\n\n";
  return t;
}

class Pair {
 public:
  Pair() {
    plain_.reuserules = false;
    StreamCapture quiet(std::cout);
    for (TransferEngine* e : {&quick_, &plain_}) e->processCommand("xferpruning 2");
  }

  // Runs one command in both engines; their output and stores must agree.
  void command(const std::string& line) {
    std::string out[2], err[2];
    int i = 0;
    for (TransferEngine* e : {&quick_, &plain_}) {
      StreamCapture o(std::cout), r(std::cerr);
      e->processCommand(line);
      out[i] = o.text();
      err[i++] = r.text();
    }
    EXPECT_EQ(out[0], out[1]) << line;
    EXPECT_EQ(err[0], err[1]) << line;
  }
  template <typename F>
  void both(F f) {
    f(quick_);
    f(plain_);
  }
  void compare(const std::string& step) { ASSERT_EQ(FullSnapshot(quick_), FullSnapshot(plain_)) << step; }
  const TransferEngine& quick() const { return quick_; }
  const TransferEngine& plain() const { return plain_; }

 private:
  TransferEngine quick_;
  TransferEngine plain_;
};

TEST(RuleStoreReload, TakingRulesBackLeavesTheStoreThatStoringThemAnewLeaves) {
  TempDir dir;
  std::mt19937 random(20261213);
  auto below = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  std::vector<Entry> entries;
  std::map<std::string, int> nextIndex;
  auto newEntry = [&](const std::string& cat, const std::string& sl) {
    Entry x;
    x.cat = cat;
    x.index = ++nextIndex[cat];
    x.sl = sl;
    x.tl = "t" + std::to_string(below(1000));
    return x;
  };
  const std::vector<std::string> cats = {"ADJ", "N", "V"};
  for (int i = 0; i < 45; ++i)
    // Every third word is shared, so that groups of several entries occur.
    entries.push_back(newEntry(cats[static_cast<std::size_t>(i % 3)],
                               "w" + std::to_string(i % 3 == 0 ? i / 6 : i)));

  Pair pair;
  int files = 0;
  auto write = [&](const std::string& text) {
    return dir.write("rules-" + std::to_string(++files) + ".trf", text);
  };
  int grammarScore = 1;
  bool grammarEntry = false;
  std::string lexicon = write(LexiconText(entries));
  std::string grammar = write(GrammarText(grammarScore, grammarEntry));
  pair.command("loadgra " + grammar);
  pair.command("loadgra " + lexicon);
  pair.compare("first load");
  pair.command("addwatch N,2");
  pair.command("addfail ADJ,1");

  for (int step = 0; step < 150; ++step) {
    // A few edits of the lexicon.
    for (int edits = below(4); edits > 0; --edits) {
      Entry& x = entries[static_cast<std::size_t>(below(static_cast<int>(entries.size())))];
      switch (below(8)) {
        case 0:
        case 1:
          x.tl = "t" + std::to_string(below(1000));  // same group
          break;
        case 2:
          x.number = !x.number;  // another group
          break;
        case 3:
          // The source word of another entry: often that entry's group.
          x.sl = entries[static_cast<std::size_t>(below(static_cast<int>(entries.size())))].sl;
          break;
        case 4:
          x.score = below(3) * 5;
          break;
        case 5:
          entries.push_back(newEntry(x.cat, below(2) ? x.sl : "n" + std::to_string(step)));
          break;
        case 6:
          if (below(3) == 0 && entries.size() > 10)
            entries.erase(entries.begin() + below(static_cast<int>(entries.size())));
          break;
        default:
          break;
      }
    }
    const int action = below(20);
    std::string what;
    if (action < 12) {
      what = "lexicon reloaded";
      lexicon = write(LexiconText(entries));
      pair.command("reloadgra " + lexicon);
    } else if (action < 14) {
      what = "grammar reloaded";
      if (below(2)) grammarScore = below(5);
      if (below(4) == 0) grammarEntry = !grammarEntry;
      grammar = write(GrammarText(grammarScore, grammarEntry));
      pair.command("reloadgra " + grammar);
    } else if (action == 14) {
      // Both files in the order their rules have in the store: the rules
      // come back in order, file by file, unless the edits moved them.
      what = "cleared and loaded in store order";
      lexicon = write(LexiconText(entries));
      const bool grammarFirst = pair.plain().rules.front()->file == grammar;
      pair.command("clearall");
      pair.command("loadgra " + (grammarFirst ? grammar : lexicon));
      pair.compare("step " + std::to_string(step) + ": the first file after clearall");
      if (HasFatalFailure()) return;
      pair.command("loadgra " + (grammarFirst ? lexicon : grammar));
    } else if (action < 16) {
      what = "cleared and loaded";
      lexicon = write(LexiconText(entries));
      pair.command("clearall");
      pair.command("loadgra " + lexicon);
      pair.command("loadgra " + grammar);
    } else if (action == 16) {
      what = "entry added from text";
      const std::string text = EntryText(newEntry("N", "w" + std::to_string(below(8))));
      pair.both([&](TransferEngine& e) { e.addNewRule(text); });
    } else if (action == 17) {
      what = "rule deleted";
      const std::string id = pair.plain().rules[static_cast<std::size_t>(
                                                     below(static_cast<int>(pair.plain().rules.size())))]
                                 ->ruleid;
      pair.command("del " + id);
    } else if (action == 18) {
      what = "same file again";
      pair.command("reloadgra " + lexicon);
    } else {
      what = "loaded without overwriting";
      pair.command("loadgra " + lexicon);
    }
    pair.compare("step " + std::to_string(step) + ": " + what);
    if (HasFatalFailure()) return;
  }
  // Many reloads took rules back (the others were loaded rule by rule after
  // removed entries, deleted rules or rules shared with other files).
  EXPECT_GT(pair.quick().reusingloads, 40u);
  EXPECT_GT(pair.quick().inorderloads, 4u);
  EXPECT_EQ(pair.plain().reusingloads, 0u);
}

// The reloads of a refinement run, one by one: each takes rules back, and
// each leaves the store that storing every rule anew leaves.
TEST(RuleStoreReload, EachReloadOfARefinementRunTakesRulesBack) {
  TempDir dir;
  std::vector<Entry> entries;
  for (int i = 0; i < 12; ++i) {
    Entry x;
    x.cat = i < 6 ? "ADJ" : "N";
    x.index = i % 6 + 1;
    x.sl = "w" + std::to_string(i / 2);  // groups of two
    x.tl = "t" + std::to_string(i);
    entries.push_back(x);
  }
  Pair pair;
  int files = 0;
  auto load = [&](const std::string& command, const std::string& text) {
    pair.command(command + " " + dir.write("r" + std::to_string(++files) + ".trf", text));
  };
  load("loadgra", GrammarText(1, false));
  load("loadgra", LexiconText(entries));
  pair.compare("loaded");
  unsigned long reloads = 0;
  auto reload = [&](const std::string& step, const std::string& text) {
    load("reloadgra", text);
    pair.compare(step);
    EXPECT_EQ(pair.quick().reusingloads, ++reloads) << step;
  };
  reload("the first reload, over the same text", LexiconText(entries));
  entries[3].tl = "changed";
  reload("a changed target word", LexiconText(entries));
  entries[4].number = true;
  reload("an entry out of its group of two", LexiconText(entries));
  entries[7].sl = "w0";
  reload("an entry into another category's word", LexiconText(entries));
  Entry added = entries[2];
  added.index = 7;
  added.tl = "new";
  entries.push_back(added);
  reload("an entry added to a group in the middle", LexiconText(entries));
  entries[0].score = 5;
  reload("a higher score", LexiconText(entries));
  // The grammar reloaded puts the lexicon's rules before its own.
  reload("the grammar", GrammarText(2, false));
  entries[9].tl = "again";
  reload("the lexicon before the grammar", LexiconText(entries));
  reload("unchanged", LexiconText(entries));
  // Both files written anew: the store is emptied and loaded again, the
  // lexicon taking its rules back from those set aside.
  pair.command("clearall");
  entries[1].tl = "cleared";
  load("loadgra", LexiconText(entries));
  pair.compare("lexicon after clearall");
  EXPECT_EQ(pair.quick().reusingloads, ++reloads);
  load("loadgra", GrammarText(2, false));
  pair.compare("grammar after the lexicon");
  // The grammar's rules come back too, after the lexicon's.
  EXPECT_EQ(pair.quick().reusingloads, ++reloads);
  EXPECT_EQ(pair.quick().inorderloads, 2u);
  reload("the lexicon after clearall", LexiconText(entries));

  // The files again, grammar first or, every other time, lexicon first: the
  // rules come back file by file, in the store's order or not, the changed
  // ones read anew into their old class, another class, or a class no rule
  // had.
  const std::string grammar = GrammarText(2, true);
  struct Change {
    const char* what;
    void (*apply)(std::vector<Entry>&);
  };
  const Change changes[] = {
      {"unchanged", [](std::vector<Entry>&) {}},
      {"a changed target word", [](std::vector<Entry>& x) { x[5].tl = "other"; }},
      {"an entry into its neighbour's class", [](std::vector<Entry>& x) { x[9].sl = x[8].sl; }},
      {"two entries into a class of their own",
       [](std::vector<Entry>& x) { x[2].sl = x[3].sl = "fresh"; }},
      {"a group's first entry out of it", [](std::vector<Entry>& x) { x[0].number = !x[0].number; }},
      {"the grammar's noun group taken over", [](std::vector<Entry>& x) { x[6].sl = "w0"; }},
  };
  pair.command("clearall");
  load("loadgra", grammar);
  load("loadgra", LexiconText(entries));
  pair.compare("both files loaded in store order");
  bool lexiconFirst = false;
  for (const Change& change : changes) {
    pair.command("clearall");
    change.apply(entries);
    const unsigned long before = pair.quick().inorderloads;
    const std::string lexicon = LexiconText(entries);
    load("loadgra", lexiconFirst ? lexicon : grammar);
    pair.compare(std::string(change.what) + ": first file");
    load("loadgra", lexiconFirst ? grammar : lexicon);
    pair.compare(std::string(change.what) + ": second file");
    EXPECT_EQ(pair.quick().inorderloads, before + 2) << change.what;
    lexiconFirst = !lexiconFirst;
  }
}

}  // namespace
