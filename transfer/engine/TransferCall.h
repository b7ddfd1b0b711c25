// transfer/engine/TransferCall.h
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kernel/fStruc.h"
#include "transfer/engine/Arc.h"
#include "transfer/engine/Constituent.h"

// The working state of one call of TransferEngine::transfer: the outputs it
// fills, the walkers of the parse-tree and transfer-tree searches, the target
// tree being built and the counters shared by the searches and the lexical
// stage. It lives for one call; the target tree it holds belongs to it.
struct TransferCall {
  TransferCall(int start, std::vector<std::string>& translationsOut,
               std::vector<std::string>& fstructsOut,
               std::vector<std::vector<std::string>>& wordfssOut,
               std::vector<std::string>& tracesOut, std::vector<std::string>& sourcetextsOut,
               const std::vector<std::string>& prefixesIn)
      : startconst(start),
        translations(translationsOut),
        target_fstructs(fstructsOut),
        target_wordfss(wordfssOut),
        traces(tracesOut),
        sourcetexts(sourcetextsOut),
        prefixes(prefixesIn) {}
  TransferCall(const TransferCall&) = delete;
  TransferCall& operator=(const TransferCall&) = delete;

  int startconst;  // chart constituent being translated

  // Outputs, appended to in the order translations are produced.
  std::vector<std::string>& translations;
  std::vector<std::string>& target_fstructs;
  std::vector<std::vector<std::string>>& target_wordfss;
  std::vector<std::string>& traces;
  std::vector<std::string>& sourcetexts;
  // Language-model contexts for the lexical stage; never empty.
  const std::vector<std::string>& prefixes;

  // Reading off the current parse tree.
  std::deque<int> parsewalker;
  std::deque<unsigned> parsestack;  // phrase constituents, visited last in front
  std::vector<std::string> patharray;
  std::deque<std::string> treespacing;

  // The current transfer tree.
  std::deque<int> srcwalker;  // -1: the matching target constituent is a leaf
  std::deque<unsigned> transferwalker;
  std::vector<unsigned> tlex;                               // target leaves in target order
  std::vector<std::unique_ptr<Constituent>> tconstituents;  // 0 is the top node
  std::vector<std::unique_ptr<Arc>> tarcs;
  std::map<std::string, int> attemptfilters;
  bool found = true;  // the current transfer tree has not failed

  std::string sourcetext;
  int srcwordcount = 0;
  int srccompcount = 0;
  std::string tmptoprule;

  unsigned parseattempts = 0;
  unsigned transferattempts = 0;
  unsigned totalTranslations = 0;
  unsigned long possibleParses = 0;
  unsigned long possibleTransfers = 0;
  unsigned long possibleLexCombos = 0;

  // Search bookkeeping beyond the counters above.
  int laststep = -1;       // source constituent of the last transfer step that ran
  bool pausenext = false;  // a watched rule's step failed: pause before the next step
  bool treecut = false;    // the parse tree read last repeats a constituent below itself
  // The structure each target constituent received from its parent's
  // generation equations (empty for the top node), by target number. Every
  // rule tried on a node starts from it, not from what an earlier rule left.
  std::map<unsigned, UKernel::FStruc> tinput;

  // The tree path and stored structure (null when its parse equations
  // failed) of each source constituent of the current parse tree.
  struct SourceFS {
    std::string path;
    const UKernel::FStruc* fs = nullptr;
  };
  std::map<unsigned, SourceFS> sourcefs;
};
