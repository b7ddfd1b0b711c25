// transfer/engine/engineObject.cpp
// Construction, clearing and destruction of the engine.
#include <cstdlib>
#include <ctime>

#include "transfer/engine/TransferEngine.h"

TransferEngine::TransferEngine() {
  std::srand(static_cast<unsigned>(std::clock()));
  // The model's words are compared as the engine upper-cases them.
  lm.upper = [this](const std::string& text) { return applyCasePolicy(text, 1); };
  memt.answer = [this](const std::vector<std::string>& words) { return memtReply(words); };
}

// Both morphology clients close their connections as they go.
TransferEngine::~TransferEngine() { clearall(); }

void TransferEngine::clear() {
  constituents.clear();
  arcs.clear();
  agenda.clear();
  treefs.clear();
  subtreefs.clear();
  tmpnodefs.clear();
}

void TransferEngine::clearall() {
  clear();
  // The rules wait aside for the next load, which takes back those whose
  // text it reads again.
  dropSetAside();
  sparerules = std::move(rules);
  sparelookup = std::move(rulelookup);
  // With them their groups and indices: loads that give the rules back in
  // their order take these back instead of making them anew.
  sparegroups = std::move(parsegroups);
  sparesrclexicon = std::move(srclexicon);
  sparerulefinder = std::move(rulefinder);
  spareruleids = std::move(ruleids);
  sparegroupindexed = groupindexed == sparegroups.size() && removedrules == 0;
  sparegroupindex = std::move(groupindex);
  groupindex.clear();
  groupindexed = 0;
  rules.clear();
  ++rulestoregeneration;
  sparegeneration = rulestoregeneration;
  parsegroups.clear();
  rulefilters.clear();
  rulelookup.clear();
  rulewatches.clear();
  rulefaillist.clear();
  idsrcword.clear();
  indexedruleindex.clear();
  unknowns.clear();
  lexiconfiledb.clear();
  literals.clear();
  nonterms.clear();
  chunkset.clear();
  first.clear();
  openclass.clear();
  curfirst.clear();
  poslexicondb.clear();
  srclexicon.clear();
  rulefinder.clear();
  ruleids.clear();
  // The texts of rules built from analyses go with the rules: a reloaded
  // store must get them again when an analysed word comes back.
  morphtrans.clear();
}
