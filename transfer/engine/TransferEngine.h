// transfer/engine/TransferEngine.h
#pragma once

#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "kernel/fStruc.h"
#include "transfer/engine/Arc.h"
#include "transfer/engine/Constituent.h"
#include "transfer/engine/TRule.h"
#include "transfer/engine/TransferCall.h"
#include "transfer/engine/TranslationObserver.h"
#include "transfer/lattice/LatticeArc.h"
#include "transfer/lm/LanguageModel.h"
#include "transfer/net/MemtServer.h"
#include "transfer/net/MorphologyClient.h"
#include "transfer/rulefile/RuleTextCache.h"
#include "transfer/unicode/UnicodeTools.h"

// The translation engine as one object: its loaded rules, the chart of the
// sentence being translated, and the settings that steer word lookup,
// parsing, transfer, output, lattices and debugging. Settings change only
// through the engine's commands; every member has its working default after
// construction.
//
// The engine is one class whose definitions are spread by stage over the
// sources of this folder, transfer/lattice and transfer/shell. Its state is
// public: the stages, the command interpreter and the tests read and set it
// directly. The parts that keep state of their own (the language model, the
// morphology clients, the server) are objects the engine holds.
class TransferEngine {
 public:
  enum transtypes { SENTENCE = 0, LATTICE = 1 };
  enum morphtypes { OFF = 0, KIMMO = 1, SERVER = 2, WHOLESENT = 3 };

  // Seeds the C library's random numbers with the processor time used so far.
  TransferEngine();
  // Closes the morphology connections still open, then frees everything.
  ~TransferEngine();
  TransferEngine(const TransferEngine&) = delete;
  TransferEngine& operator=(const TransferEngine&) = delete;

  // Deletes the chart of the last sentence: constituents, arcs, agenda and
  // the structures of its tree paths.
  void clear();
  // clear(), then deletes every rule and parse group with their indices, the
  // lexicon file index, the rule debugging lists, the unknown-word record,
  // the open classes and the rule texts added from morphological analyses.
  // Settings, top categories, context scores, the analysis cache and the
  // language-model tables stay.
  void clearall();

  // Reads feature-structure text: the structures in the order written.
  // Malformed text is reported on the error stream; the structures read
  // completely before the fault are returned.
  std::vector<UKernel::FStruc> stringToFS(const std::string& text);

  // --- Rule store: loading ---
  // The engine's case policy (normalizecase, utf8) applied to one text.
  std::string applyCase(const std::string& text) const;
  // Reads a grammar or lexicon file and stores its rules. Returns the number
  // of rules added; 0 when the file cannot be opened (reported).
  int loadRuleFile(const std::string& file);
  // The same for rule text held in a string. Does not sort transfer rules.
  int addNewRule(const std::string& text);
  // Stores one rule the reader completed: refuses or replaces a duplicate
  // ID, numbers it, and puts it into its parse group and the indices.
  // Returns false when the rule was refused.
  bool storeRule(std::unique_ptr<TRule> rule);
  // Indexes a lexicon file by head word without parsing it. Returns the
  // number of entries indexed; 0 when the file cannot be opened.
  int loadLexiconFile(const std::string& file);
  // Loads the entries the lexicon file index holds for `word`, once, unless
  // lexical rules for the word are loaded already. Returns the number of
  // rules added.
  int loadIndexedEntries(const std::string& word);
  // Reads "context<TAB>score" lines into contextscores.
  void loadContextScores(const std::string& file);

  // --- Rule store: deleting ---
  // Deletes rule `number` and renumbers what lies above it; false when there
  // is no such rule.
  bool deleteRule(unsigned number);
  // Deletes the rule with this ID, loading it from the lexicon file index
  // first when only the index holds it. False for an unknown ID.
  bool deleteRule(const std::string& id);
  // Deletes the last n rules; nothing when n is not in 1..number of rules.
  void deleteLastNRules(int n);
  // Takes rule `number` out of the store, its indices and its group, and
  // leaves an empty slot in `rules`; compactRules closes the slots. A rule
  // `replaced` by one with its ID keeps its entries in rulelookup and
  // ruleids for the new rule.
  void removeRule(unsigned number, bool replaced = false);
  // Closes the slots of removed rules and the groups they emptied, and
  // renumbers everything behind them: the store is then what deleting the
  // rules one at a time would have left.
  void compactRules();
  // The number of the live group that has this rule's source side, skips
  // and parse equations; -1 when there is none.
  int findParseGroup(const TRule& rule);
  // Makes groupindex from the groups.
  void indexParseGroups();
  // Reloads rule file text over the rules an earlier load of the same file
  // stored, as storing every rule of it again would (overwritedups on):
  // rules whose text is unchanged are taken back as they are, only changed
  // and new texts are read, and the indices are mended where they changed.
  // Returns false, with the store untouched, where that cannot be done (the
  // caller then loads the text rule by rule); `added` is the number of rules
  // added.
  bool reloadUnchangedRules(const std::string& text, const std::string& file, int& added);
  // Notes in each rule stored by the load that just ended the text it was
  // read from, when the text's rules were stored one per rule text at the
  // end of the store.
  void noteRuleTexts(const std::string& text, std::size_t stored, bool clean);
  // Loads rule file text into the emptied store as reading it would, taking
  // rules whose text is unchanged back from those clearall set aside instead
  // of building them anew. False, with nothing stored, where that cannot be
  // done.
  bool loadSetAsideRules(const std::string& text, const std::string& file, int& added);
  // The loads after clearall that give the set-aside rules back file by
  // file: the text's rules are a run of set-aside ones in their order, by
  // ID, so their groups are known from the groups clearall set aside and
  // the store is rebuilt in one pass, the indices taken back whole once the
  // last set-aside rule is back. False, with nothing stored, otherwise.
  bool loadSetAsideInOrder(const std::string& text, const std::string& file, int& added);
  // Drops what clearall set aside.
  void dropSetAside();

  // --- Rule store: derived sets ---
  void computeNonterms();
  void computeFirst();
  // Orders the members of every group by descending score, keeping the
  // order of equal scores.
  void sortTransferRules();

  // --- Rule store: writing ---
  // Both return false when the file cannot be opened (reported).
  bool saveGrammar(const std::string& file);
  bool saveLexicon(const std::string& file);
  // The rule text and a line end; "" for an unknown ID.
  std::string getRule(const std::string& id) const;
  // Phrase rules, or lexical and compound rules, in rule order, each text
  // followed by a line end.
  std::string getAllRules() const;
  std::string getAllLexicalRules() const;
  // A line end, the rule text and a line end on the output stream; nothing
  // for an unknown ID or number.
  void printRule(const std::string& ruleid) const;
  void printRule(unsigned number) const;
  void printRuleFinder(const std::string& category) const;

  // --- Rule watches, fail lists and one-time filters ---
  // IDs are taken as given, except that the watch operations apply the case
  // policy first. Only IDs of loaded rules are accepted.
  int addWatch(const std::string& ruleid);
  int deleteWatch(const std::string& ruleid);
  void deleteAllWatches();
  void printWatches() const;
  bool addRuleFail(const std::string& ruleid);
  bool removeRuleFail(const std::string& ruleid);
  std::string listRuleFails() const;
  void addOneTimeRuleFilter(const std::string& ruleid);
  void addOneTimeRuleFilter(const std::string& ruletype, int ruleindex);
  void removeOneTimeRuleFilter(const std::string& ruleid);
  void listOneTimeRuleFilters() const;
  // The step prompt: reads commands from standard input until one that
  // leaves it.
  void stepDebug();

  // --- Command interpreter ---
  // Interprets one command line: settings, debug switches, rule loading and
  // listing, rule debugging, translation, help and quit; a line that is no
  // command is translated as a sentence. Messages go to standard output,
  // problems with an argument to the error stream. An empty line or one that
  // starts with a ";" word does nothing; `quit`, `exit` and `q` release the
  // engine and end the process with status 0.
  void processCommand(const std::string& line);
  // Passes every line of the file to processCommand, in order. A file that
  // cannot be read is reported and skipped.
  void initFromFile(const std::string& initfile);
  // The command summary, one line end after every line.
  void printHelp() const;

  // --- Word lookup and chart seeding ---
  // Splits the text at white space and parses the words; 0 when the text
  // has no words.
  int parse(const std::string& sentence);
  // Seeds a fresh chart with the words' constituents and parses it. Returns
  // 1 when a constituent of a top category covers every word, else 0; the
  // chart stays for transfer either way.
  int parse(const std::vector<std::string>& words);
  // The first phase of parse(words): clears the chart, normalises the words'
  // case and puts the constituents of every word on the agenda.
  void seedChart(const std::vector<std::string>& sentencewords);
  // Adds constituents for the entries of the word at `wordindex`: its
  // literal (once per index), then compounds or single-word entries as
  // `compoundsonly` says. Returns the number of lexical constituents added.
  int addWordEntriesToChart(const std::string& word, int wordindex,
                            const std::vector<std::string>& sentencewords);
  // Creates entries for a word missing from the lexicon under the unknown
  // word policy and adds their constituents; returns their number.
  int addUnknownWordsToChart(const std::string& word, int wordindex,
                             const std::vector<std::string>& sentencewords);
  // Entries built from a morphology server's analyses; nothing while no
  // server is connected.
  int addWordEntriesWithMorphology(const std::string& word, int wordindex,
                                   const std::vector<std::string>& sentencewords);
  // The words of a sentence as the analysis server splits it: word i is the
  // stem of an analysis spanning i to i + 1, empty when there is none. Fills
  // sentfss.
  std::vector<std::string> wordsFromSentenceAnalyses(const std::string& sentence);
  // Stores a lexical entry made from text; its rule number, or -1 when the
  // entry could not be stored.
  int addlexentry(const std::string& sourceword, const std::string& targetword,
                  const std::string& category);
  // Queues constituent `constituent` after agenda position `position`,
  // before the first later entry that ends after it.
  void addKey(int constituent, int position);
  // Appends a constituent without arcs covering words start..end-1 (a literal
  // when `lexrule` is 0 and `type` begins with "LIT-"), stores `fs` named X0
  // as its structure in treefs and queues it on the agenda. Returns its number.
  int addLeafConstituent(const std::string& type, const std::string& word, int start, int end,
                         unsigned lexrule, UKernel::FStruc fs);
  std::string applyCasePolicy(const std::string& text) const;
  // 1 upper-cases, 2 lower-cases, anything else keeps the text.
  std::string applyCasePolicy(const std::string& text, int policy) const;

  // --- Chart parser ---
  // The parser's steps for one key, exposed for the transcripts and tests.
  // predictArc returns false when left-corner filtering finds that the
  // first top category has no left-corner set (parsing must stop).
  bool predictArc(unsigned group, int key);
  void advanceArc(unsigned arc, int key, int position);
  void sortArcsBySkips();
  // Brings the parser's indices of the chart up to date with the arcs and
  // constituents added since the last call; starts them afresh when the
  // chart was cleared (or on `reset`).
  void indexChart(bool reset = false);
  // Whether constituent `target` is among the constituents that `from` was
  // built from, at any depth.
  bool buildsOn(int from, int target) const;

  // --- Transfer and generation ---
  // Translates chart constituent `startconst`: walks its parse trees and the
  // transfer rules of their groups, and appends what the lexical stage
  // produces to the outputs (cleared first). `prefixes` gains one empty
  // prefix when it is empty. Returns the number of translations (or lattice
  // lines) produced.
  int transfer(int startconst, std::vector<std::string>& translations,
               std::vector<std::string>& target_fstructs,
               std::vector<std::vector<std::string>>& target_wordfss,
               std::vector<std::string>& traces, std::vector<std::string>& sourcetexts,
               std::vector<std::string>& prefixes);
  // Shorter forms: outputs they do not take are made for the call and
  // dropped; every form without prefixes passes one empty prefix.
  int transfer(int startconst, std::vector<std::string>& translations);
  int transfer(int startconst, std::vector<std::string>& translations,
               std::vector<std::string>& traces);
  int transfer(int startconst, std::vector<std::string>& translations,
               std::vector<std::string>& traces, std::vector<std::string>& sourcetexts);
  int transfer(int startconst, std::vector<std::string>& translations,
               std::vector<std::string>& target_fstructs,
               std::vector<std::vector<std::string>>& target_wordfss);
  int transfer(int startconst, std::vector<std::string>& translations,
               std::vector<std::string>& target_fstructs,
               std::vector<std::vector<std::string>>& target_wordfss,
               std::vector<std::string>& traces);
  int transfer(int startconst, std::vector<std::string>& translations,
               std::vector<std::string>& target_fstructs,
               std::vector<std::vector<std::string>>& target_wordfss,
               std::vector<std::string>& traces, std::vector<std::string>& sourcetexts);
  // Starts at `topparse`.
  int transfer(std::vector<std::string>& translations, std::vector<std::string>& target_fstructs,
               std::vector<std::vector<std::string>>& target_wordfss);
  int transferContext(int startconst, std::vector<std::string>& translations,
                      std::vector<std::string>& prefixes);
  // The tree path of a constituent under the current arc choices.
  std::string buildParsePath(int constituent);
  // Source structures of a subtree under the current arc choices; a failed
  // parse equation clears `builtfs`. Nothing is stored in treefs.
  UKernel::FStruc buildFS(int constituent);
  UKernel::FStruc buildFS(const std::vector<std::string>& patharray, unsigned& counter);
  // Order every constituent's arcs by score and keep the first `parseprune`.
  void sortRuleApplication();
  void sortRuleApplicationInContext();
  // The number of parse trees below a constituent; 0 for -1.
  int countParses(int constituent);

  // --- Lexical transfer and target assembly ---
  // The lexical stage of one complete transfer tree: candidates for the
  // leaves `call.tlex`, their combinations, the fill and constraint passes
  // and the output of each combination that holds. Clears `call.found` when
  // a leaf has no candidate.
  void lexicalStage(TransferCall& call);
  // Translation of a start constituent without arcs (one lexical entry
  // covering the input). Returns call.totalTranslations.
  int lexicalOnlyTransfer(TransferCall& call);
  // Runs constraint and fill equations bottom-up over the subtree of target
  // constituent `t`; clears `filled` on failure. Returns the node's register 0.
  UKernel::FStruc fillTargetFS(unsigned t, std::vector<std::unique_ptr<Constituent>>& tconstituents,
                               std::vector<std::unique_ptr<Arc>>& tarcs);
  // Inserts a scored entry into a beam of at most `latticebeam` entries,
  // after entries of equal score.
  void insertRankLex(double score, const std::string& text, const std::string& combo,
                     std::vector<double>& scores, std::vector<std::string>& strings,
                     std::vector<std::string>& combos);
  void insertRank(double score, const std::string& text, std::vector<double>& scores,
                  std::vector<std::string>& texts);
  // The lexical and compound rules whose source category is `category`, by
  // ascending rule index (rule order among equal indices): the candidates of
  // a created target leaf. Rebuilt when the rule store has changed.
  const std::vector<unsigned>& createdLeafRules(const std::string& category);
  std::map<std::string, std::vector<unsigned>> createdleafrules;
  unsigned long createdleafgeneration = 0;
  std::size_t createdleafcovered = 0;  // rules looked at so far

  // --- Morphology server clients ---
  // Both connect their client and return 1, or report the failure on the
  // error stream, leave the client unconnected and return 0.
  int initMorphologyClient(const std::string& server, int port);
  int initGenMorphologyClient(const std::string& server, int port);
  // Analyses of one word or of a whole sentence; generated forms, each under
  // the feature lex. An exchange that fails (the server closed, timed out,
  // sent an overlong or broken reply) is reported, closes that client and
  // gives no structures; `ok`, when given, tells it from an empty answer.
  // `reply`, when given, gets the reply text that was read.
  std::vector<UKernel::FStruc> wordToFS(const std::string& word, bool* ok = nullptr,
                                        std::string* reply = nullptr);
  std::vector<UKernel::FStruc> sentToFS(const std::string& sentence, bool* ok = nullptr);
  std::vector<UKernel::FStruc> getGeneratedWord(const std::string& lex, const std::string& pos,
                                                const UKernel::FStruc& featstruct);
  // The one-line request text getGeneratedWord sends.
  std::string generationRequest(const std::string& lex, const std::string& pos,
                                const UKernel::FStruc& featstruct) const;

  // --- Multi-engine server ---
  // Listens on `port` and serves every connection in a process of its own;
  // never returns. Setup failures end the process with status 1.
  [[noreturn]] void startMEMTServer(int serverport);
  // The steps of startMEMTServer: the listening socket (-1 after reporting a
  // failure; port 0 takes a free port), the accept loop, and the serving of
  // one connection, which returns the status its process ends with.
  int openMEMTListener(int serverport);
  [[noreturn]] void runMEMTServer(int listener);
  int serveMEMTConnection(int connection);
  // The reply to one request line of words: "(\n", the arc lines, ")\n".
  std::string memtReply(const std::vector<std::string>& words);

  // --- Translation results and partial translation ---
  int translate(const std::string& sentence, std::vector<std::string>& translations,
                std::vector<std::string>& traces);
  int translate(const std::string& sentence, std::vector<std::string>& translations);
  int translate(const std::string& sentence, std::vector<std::string>& translations,
                std::vector<std::string>& target_fstructs,
                std::vector<std::vector<std::string>>& target_wordfss);
  // Both return the number of sentences read; 0 when a file cannot be opened.
  int translatefile(const std::string& filename, std::vector<std::string>& translations);
  int translatefile(const std::string& filename, const std::string& outputfile,
                    std::vector<std::string>& translations);
  // Best partial translation of the sentence last parsed.
  std::string bestpartial();
  int partialtransfer(const std::string& phrasetype, std::vector<std::string>& chunks);
  int partialtransferFull(std::vector<std::string>& chunks);
  void nbestpartial(int n, std::vector<std::string>& nbest);
  void nbestpartial(int n, std::vector<std::string>& nbest, std::vector<std::string>& nbestinfo);
  void translatefile_nbest(const std::string& srcfile, int n, const std::string& tgtfile);
  // Prints every parse tree of the last complete parse; the number shown.
  int showParses();

  // --- Language model (scoring and ordering by an n-gram model) ---
  // Reads the index (word, tab, offsets of its unigram, bigram and trigram
  // blocks) and opens the model file, whose blocks are read on demand.
  // Files that cannot be opened are reported; nothing is thrown.
  void loadLM(const std::string& lmindex, const std::string& lmfilename);
  // True when the n-gram is in the model; prob and bow receive its base-10
  // log probability and back-off weight (both 0 when it is not).
  bool ngramProb(const std::string& ngram, float& prob, float& bow);
  // The trigram score of a text with back-off: the mean per word, or the sum
  // under `logdomain`. A word the model cannot score counts -10.
  float stringProb(const std::string& text);
  // Orders translations (and their traces, when there is one per
  // translation) by model score, best first; the second form scores each
  // translation between a left and a right context.
  void sortByProb(std::vector<std::string>& translations, std::vector<std::string>& traces);
  void sortByProb(const std::string& prefix, const std::string& suffix,
                  std::vector<std::string>& translations, std::vector<std::string>& traces);
  void probHeapSort(std::vector<float>& probs, std::vector<std::string>& translations,
                    std::vector<std::string>& traces);
  // The partial translation of the sentence last parsed, each chunk chosen
  // by the model in the context of its covered neighbours.
  std::string bestpartiallm();

  // --- Lattice production ---
  // Lattice of every chart constituent's translations for the decoder;
  // sentindex -1 takes every sentence, any other number only that one.
  void produceSMTFileFull(const std::string& inFile, const std::string& outFile, int sentindex);
  // Chunk lattices of the partial transfer for multi-engine combination.
  void produceMEMTFile(const std::string& inFile, const std::string& outFile,
                       const std::string& const_type);
  void produceMEMTFileFull(const std::string& inFile, const std::string& outFile);

  // --- Lattice decoding ---
  void decodeSMTFileFull(const std::string& inFile, const std::string& outFile, int sentindex);
  void decodeSMTFileIntegrated(const std::string& inFile, const std::string& outFile,
                               int sentindex);
  void decodeLattice(const std::string& latticeFile, const std::string& outFile);
  // Decodes the arcs held in `rangeBeams` into one translation and empties
  // the beams.
  std::string decodeFast();
  // Score of a hypothesis: arc numbers of `LatticeArcs` joined by ":".
  double scoreArcs(const std::string& srcarcs);
  // Mean score of the loaded rules named in a trace; 0.01 when it names none.
  double getArcRuleScore(const std::string& trace);

  // --- Word lookup and case ---
  int normalizecase = 0;  // 0 keeps case, 1 upper-cases, 2 lower-cases
  bool utf8 = false;
  std::unique_ptr<UnicodeTools> utools;  // case mapping in UTF-8 mode
  RuleTextCache ruletextcache;           // what rule files of recent loads read as
  std::string unkpolicy = "*copy*";      // "*copy*", "*delete*" or a replacement word
  std::vector<std::string> openclass;
  bool alwaysdomorph = true;
  bool checklexicon = true;
  bool compoundsonly = false;

  // --- Parsing ---
  std::set<std::string> topNode{"S"};
  bool usefirstset = false;
  bool skipsort = false;
  bool noskip = true;
  bool sortrules = false;
  int parsebeam = 0;
  unsigned parseprune = 0;
  unsigned xferprune = 0;
  unsigned lexprune = 0;

  // --- Limits on transfer ---
  unsigned lexlimit = 100000;
  unsigned lexcombolimit = 100000;
  unsigned translimit = 100000;
  unsigned parselimit = 100000;
  unsigned transferlimit = 100000;
  bool uselimits = false;
  unsigned lengthlimit = 0;
  bool findalltrans = false;

  // --- Output ---
  int showtrace = 0;  // 0 off, 1 top rule, 2 full, 3 full with source indices, 4 top rule id
  bool includesource = false;
  bool sgmloutput = false;
  std::string sgmlsysid = "DAVU";
  std::string sgmldocid = "document";
  std::string srclangname = "srclang";
  std::string tgtlangname = "tgtlang";
  std::set<std::string> allowedpartials;
  std::string toprule;
  bool tracktime = false;
  transtypes transtype = SENTENCE;

  // --- Lattices and scores ---
  unsigned latticebeam = 0;  // 0: no limit
  bool latticedups = false;
  bool gzip = false;
  bool logdomain = false;
  double lmWeight = 1.0;
  double ruleWeight = 0.0;
  bool uselm = false;
  bool usearcscores = false;
  bool randomscores = false;
  bool overwritedups = false;

  // --- Morphology servers ---
  morphtypes morphtype = OFF;
  bool byfs = false;
  MorphologyClient morph{"morphology", 999};
  MorphologyClient genmorph{"generation", 1023};
  // Serves the engine's lattices to a multi-engine system (server).
  MemtServer memt;

  // --- Debug switches ---
  int debug = 0;  // rule loading
  bool parsedebug = false;
  bool traversedebug = false;
  bool transferdebug = false;
  bool fsdebug = false;
  bool filldebug = false;
  bool stepdebug = false;
  bool minimaldebug = false;
  bool enginedebug = false;
  bool attemptdebug = false;
  bool decodedebug = false;
  bool lmdebug = false;

  // --- Rule store ---
  std::vector<std::unique_ptr<TRule>> rules;                // position = rule number
  std::vector<std::unique_ptr<ParseGroup>> parsegroups;     // position = group number
  std::map<std::string, std::vector<unsigned>> rulefinder;  // first source element -> groups
  std::map<std::string, std::vector<unsigned>> srclexicon;  // first source word -> groups
  std::map<std::string, std::set<int>> ruleids;             // rule name -> indices in use
  std::map<std::string, unsigned> rulelookup;               // rule ID -> rule number
  std::set<std::string> literals;
  std::set<std::string> nonterms;
  std::map<std::string, std::set<std::string>> first;
  std::map<std::string, std::set<std::string>> curfirst;  // left-corner sets
  int totalrules = 0;
  std::map<std::string, double> contextscores;
  std::map<std::string, std::string> lexiconfiledb;           // head word -> text of its entries
  std::unordered_map<std::string, std::string> idsrcword;     // rule ID -> head word
  std::map<std::string, int> indexedruleindex;  // rule name -> largest index in the lexicon index
  std::map<std::string, std::set<std::string>> poslexicondb;  // category -> head words
  // Counts the changes of `rules` other than appending a rule (a rule
  // deleted, the store emptied). Lists derived from the rules rebuild when
  // it moves and only add the new rules when just the number of rules grew.
  unsigned long rulestoregeneration = 0;
  // Loads in progress (loadRuleFile, addNewRule): rules replaced meanwhile
  // leave empty slots in `rules`, closed once when the outermost load ends.
  int rulesloading = 0;
  unsigned removedrules = 0;  // empty slots in `rules`
  // Group key (a hash of source side, skips and parse equations;
  // ParseGroup::key) to the numbers of the groups with that key, ascending.
  // Rebuilt when the number of groups is not the one it was made for.
  std::unordered_map<std::size_t, std::vector<unsigned>> groupindex;
  std::size_t groupindexed = 0;
  // Reloads take unchanged rules back (reloadUnchangedRules) unless this is
  // off or REFINE_PLAIN_RULE_LOADING is set in the environment.
  bool reuserules = true;
  unsigned long reusingloads = 0;  // loads done by reloadUnchangedRules or loadSetAsideRules
  unsigned long inorderloads = 0;  // of those, loads done by loadSetAsideInOrder
  // The rules and their numbers by ID that clearall took out of the store,
  // kept until the next load.
  std::vector<std::unique_ptr<TRule>> sparerules;
  std::map<std::string, unsigned> sparelookup;
  // The set-aside store's groups and indices, and how far loads after
  // clearall have given its rules back: the store holds sparenext of them
  // (or their new versions), at the numbers in sparewhere, while the
  // store's generation is sparegeneration. sparelabel maps a group of
  // the set-aside store (or a class made anew, numbered after them) to the
  // store's group of that class; sparegroupof is the set-aside group of
  // each set-aside rule.
  std::vector<std::unique_ptr<ParseGroup>> sparegroups;
  std::map<std::string, std::vector<unsigned>> sparerulefinder, sparesrclexicon;
  std::map<std::string, std::set<int>> spareruleids;
  std::unordered_map<std::size_t, std::vector<unsigned>> sparegroupindex;
  bool sparegroupindexed = false;
  std::size_t sparenext = 0;
  unsigned long sparegeneration = 0;
  std::vector<unsigned> sparegroupof, sparelabel;
  std::vector<unsigned> sparewhere;  // number in the store of each set-aside rule given back
  std::vector<const TRule*> sparefresh;  // first rule of each class made anew
  unsigned long loadcount = 0;  // loads begun (loadserial of the rules)
  // The settings rule texts are read under (case policy, UTF-8, log domain)
  // and their number; a rule read under other settings is built anew.
  std::string rulesetting;
  unsigned rulesettingnumber = 0;

  // --- Chart parser indices (indexChart) ---
  // ACTIVE arcs by expected element, then by end, for arcs that take their
  // next element only where they end; in arc order.
  std::map<std::string, std::map<int, std::vector<unsigned>>> arcsexpecting;
  // ACTIVE arcs that may skip words before their next element, by that
  // element; in arc order.
  std::map<std::string, std::vector<unsigned>> skippingarcs;
  std::map<int, std::vector<unsigned>> activearcsbyend;
  std::set<std::pair<unsigned, int>> predictedarcs;  // (group, start) of ACTIVE arcs at dot 0
  // (start, end, category) of each constituent the parser built.
  std::map<std::tuple<int, int, std::string>, int> phraseconstituents;
  std::size_t indexedarcs = 0;
  std::size_t indexedconstituents = 0;

  // --- The sentence being translated ---
  std::vector<std::unique_ptr<Constituent>> constituents;  // position = constituent number
  std::vector<std::unique_ptr<Arc>> arcs;
  std::vector<int> agenda;
  std::map<std::string, UKernel::FStruc> treefs;  // tree path -> source structure
  // Source structures of subtrees the transfer search computed, by tree path,
  // with whether every parse equation below held: a side table to treefs,
  // which holds only the structures of paths asked for that were built.
  struct SubtreeFS {
    UKernel::FStruc fs;
    bool built = true;
  };
  std::map<std::string, SubtreeFS> subtreefs;
  std::map<unsigned, UKernel::FStruc> tmpnodefs;
  int topparse = -1;  // the last complete parse, -1 when none
  int src_sentence_length = 0;
  bool builtfs = true;  // no parse equation failed while building the last structure
  bool filled = true;   // the fill pass has not failed
  bool addedliterals = false;
  std::vector<UKernel::FStruc> sentfss;
  std::map<std::string, int> unknowns;
  // Where the lexical entries of the sentences came from.
  int fromtotal = 0;
  int fromgrammar = 0;
  int fromlexicon = 0;
  int fromunknown = 0;
  int frommorph = 0;
  int fromcompounds = 0;

  // --- Rule debugging ---
  std::set<std::string> rulewatches;
  std::set<std::string> rulefaillist;
  std::map<std::string, int> rulefilters;
  // Told where the translation under way fails; null but while `whytrans`
  // explains a sentence. Not owned.
  TranslationObserver* observer = nullptr;

  // --- Morphology caches ---
  std::set<std::string> morphtrans;               // rule texts added from analyses
  std::map<std::string, std::string> morphcache;  // word -> text of its analyses
  // Text of analyses (behind the case policy it was read under) -> the
  // structures read from it, so a word seen again is not read again.
  std::unordered_map<std::string, std::vector<UKernel::FStruc>> morphread;
  // Generation request text -> the forms the server gave for it; emptied
  // when a generation server is connected, and when it reaches the limit.
  std::unordered_map<std::string, std::vector<UKernel::FStruc>> gencache;
  static constexpr std::size_t kGenCacheLimit = 200000;

  // --- Lattices, language model and decoding ---
  std::unique_ptr<std::ostream> latticeout;  // null while no lattice is written
  std::set<std::string> chunkset;
  std::map<std::string, std::vector<std::unique_ptr<LatticeArc>>> rangeBeams;  // span -> beam
  std::vector<std::unique_ptr<LatticeArc>> LatticeArcs;
  std::map<std::string, double> probCache;  // the decoder's scores of word sequences
  LanguageModel lm;
};
