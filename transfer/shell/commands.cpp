// transfer/shell/commands.cpp
// The engine's one-line command language: splitting a line into words and
// dispatching the command word to its handler.
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <iostream>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "transfer/engine/TransferEngine.h"
#include "transfer/engine/explain.h"
#include "transfer/support/ProcessorClock.h"

namespace {

using Args = std::vector<std::string>;  // the words after the command word
using Handler = std::function<void(TransferEngine&, const Args&)>;

// Words are separated by anything the C library counts as white space. A
// word that begins with ";" starts a comment running to the end of the line;
// a ";" inside a word is part of it.
Args splitCommandLine(const std::string& line) {
  // Words are collected in order; for "trans la;casa ; note" the loop yields "trans" and
  // "la;casa", then stops at the ";" that begins a word.
  Args words;
  std::size_t i = 0;
  const std::size_t n = line.size();
  for (;;) {
    while (i < n && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    // Reaching the end or a word that opens with ";" ends the line; nothing after a comment marker
    // is ever returned.
    if (i == n || line[i] == ';') break;
    const std::size_t start = i;
    while (i < n && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    words.push_back(line.substr(start, i - start));
  }
  return words;
}

// Lower-casing as the engine's lower-case policy does it, whatever policy is
// set: command words and on/off arguments are compared in lower case.
std::string lowerCase(const TransferEngine& e, const std::string& text) {
  // Only when UTF-8 mode is on and its tools exist does lower-casing go through them; otherwise
  // each byte is lowered on its own under the current C locale, which leaves multi-byte characters
  // untouched.
  if (e.utf8 && e.utools) return e.utools->lowercase(text);
  std::string out = text;
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

const char* onOff(bool value) { return value ? "ON" : "OFF"; }

void tooFewArguments() { std::cout << "Too few arguments" << std::endl; }

// Printed without a line end, as it always has been.
void wrongNumberOfArguments() { std::cout << "Wrong number of arguments" << std::flush; }

// "on" sets, "off" clears, any other word leaves the switch alone.
void setSwitch(const TransferEngine& e, const std::string& word, bool& member) {
  // The word is lower-cased first, so "ON", "On" and "on" all count as the same word.
  const std::string w = lowerCase(e, word);
  if (w == "on") member = true;
  if (w == "off") member = false;
}

// A whole decimal number in [min, max], the whole word and nothing else.
// Anything else is reported on the error stream and gives false, so that a
// mistyped argument never becomes 0 or wraps around to a huge limit.
bool readWholeNumber(const std::string& command, const std::string& word, long long min,
                     long long max, long long& value) {
  const char* begin = word.c_str();
  char* end = nullptr;
  // strtoll reports overflow only by setting errno and never clears it, so errno is zeroed first
  // to tell a fresh ERANGE from an old one.
  errno = 0;
  const long long v = std::strtoll(begin, &end, 10);
  // Each test rejects one kind of bad word: end == begin means no digits at all, a non-null *end
  // means trailing text ("12x"), errno means the value overflowed long long, and the last two keep
  // it inside the caller's range ("-1" fails when min is 0).
  if (end != begin && *end == '\0' && errno == 0 && v >= min && v <= max) {
    value = v;
    return true;
  }
  std::cerr << command << ": expected a whole number from " << min << " to " << max << ", found \""
            << word << "\"" << std::endl;
  return false;
}

bool readFraction(const std::string& command, const std::string& word, double& value) {
  const char* begin = word.c_str();
  char* end = nullptr;
  // As in readWholeNumber, errno is reset so that only this call's overflow or underflow is seen.
  errno = 0;
  const double v = std::strtod(begin, &end);
  // strtod accepts "inf" and "nan"; isfinite turns those away, so the stored setting is always an
  // ordinary number.
  if (end != begin && *end == '\0' && errno == 0 && std::isfinite(v)) {
    value = v;
    return true;
  }
  std::cerr << command << ": expected a number, found \"" << word << "\"" << std::endl;
  return false;
}

// The limits of the target types, widened to long long so readWholeNumber can compare against them
// before any narrowing cast; a value that passes always fits its field.
constexpr long long kUnsignedMax = std::numeric_limits<unsigned>::max();
constexpr long long kIntMin = std::numeric_limits<int>::min();
constexpr long long kIntMax = std::numeric_limits<int>::max();

// Every rule gets a whole score from 0 to 1000, every group the highest score
// of its members, and the members of each group are ordered again.
void rescoreRandomly(TransferEngine& e) {
  // The random value is divided by 2147483647 and cut to a whole number; for rand() = 1073741823
  // that is 0.49999 * 1000, giving a score of 499.
  for (auto& rule : e.rules)
    rule->score = static_cast<float>(
        static_cast<int>(static_cast<double>(std::rand()) / 2147483647.0 * 1000));
  // A group's score becomes the highest score among its members; indices past the end of the rule
  // list are skipped, and a group with no valid member keeps whatever score it had.
  for (auto& group : e.parsegroups) {
    bool first = true;
    for (unsigned r : group->trules) {
      if (r >= e.rules.size()) continue;
      // The first valid member sets the score outright, so a group is not held at an old, higher
      // score from before the rescoring.
      if (first || e.rules[r]->score > group->score) group->score = e.rules[r]->score;
      first = false;
    }
  }
  // Sorting runs only after every rule and group has its new score, so the new order reflects the
  // fresh numbers.
  e.sortTransferRules();
}

// The destructor's work done in place: the engine may be a local of the
// caller or held by an owner, so it cannot be freed here, and exit() runs no
// destructors of the caller's objects. Open connections are closed, an open
// lattice file is flushed, and the rules are released before the process
// ends.
[[noreturn]] void quitProcess(TransferEngine& e) {
  // Both morphology connections are dropped before the process exits, then the lattice writer and
  // the Unicode tools are released, and the rules are cleared last.
  e.morph.disconnect();
  e.genmorph.disconnect();
  e.latticeout.reset();
  e.utools.reset();
  e.clearall();
  // Anything still buffered on standard output is written out before exit ends the process.
  std::cout.flush();
  std::exit(0);
}

// --- Handler makers for the families of commands ---

Handler onOffSwitch(bool TransferEngine::*member, const char* confirmation) {
  // The pointer to a bool member lets this single lambda serve every plain on/off setting in the
  // table.
  return [member, confirmation](TransferEngine& e, const Args& args) {
    if (args.empty()) return tooFewArguments();
    // A word other than on or off leaves the field alone, and the confirmation then shows its
    // unchanged state.
    setSwitch(e, args[0], e.*member);
    std::cout << confirmation << onOff(e.*member) << std::endl;
  };
}

Handler textSetting(std::string TransferEngine::*member, const char* confirmation) {
  // Only the first word is stored, and extras are ignored; since words are split at blanks, a
  // value can never contain one.
  return [member, confirmation](TransferEngine& e, const Args& args) {
    if (args.empty()) return wrongNumberOfArguments();
    e.*member = args[0];
    // The opening quote is the last character of each confirmation text, and the closing one is
    // added here.
    std::cout << confirmation << e.*member << "\"" << std::endl;
  };
}

Handler fractionSetting(const char* name, double TransferEngine::*member,
                        const char* confirmation) {
  // The command name is captured only so that a bad number can be reported under it.
  return [member, name, confirmation](TransferEngine& e, const Args& args) {
    if (args.empty()) return tooFewArguments();
    double v = 0;
    // On a bad or non-finite number the setting keeps its old value, and no confirmation is
    // printed.
    if (!readFraction(name, args[0], v)) return;
    e.*member = v;
    std::cout << confirmation << e.*member << std::endl;
  };
}

// A bad number is reported under the command's name and changes nothing.
Handler unsignedSetting(const char* name, unsigned TransferEngine::*member,
                        const char* confirmation) {
  return [name, member, confirmation](TransferEngine& e, const Args& args) {
    if (args.empty()) return tooFewArguments();
    long long v = 0;
    // The range 0 to the unsigned maximum turns "-1" away instead of letting it wrap to the
    // largest limit.
    if (!readWholeNumber(name, args[0], 0, kUnsignedMax, v)) return;
    e.*member = static_cast<unsigned>(v);
    std::cout << confirmation << e.*member << std::endl;
  };
}

// Words under the engine's case policy, in order.
std::vector<std::string> casedWords(const TransferEngine& e, const Args& args) {
  std::vector<std::string> out;
  out.reserve(args.size());
  // Each word goes through the engine's applyCase, so the stored words follow the same case policy
  // as the rules they are compared with.
  for (const std::string& a : args) out.push_back(e.applyCase(a));
  return out;
}

// --- Settings with a value ---

void normalizeCaseCommand(TransferEngine& e, const Args& args) {
  // Only exactly one argument can change the setting; with none or several, the current value is
  // just reported.
  if (args.size() == 1) {
    const std::string w = lowerCase(e, args[0]);
    // "on" is taken as "upper": 1 means upper case, 2 lower case and 0 off; any other word changes
    // nothing.
    if (w == "on" || w == "upper") e.normalizecase = 1;
    if (w == "lower") e.normalizecase = 2;
    if (w == "off") e.normalizecase = 0;
  }
  // A value other than 1 or 2 is reported as "Off".
  const char* name = e.normalizecase == 1   ? "UPPER-CASE"
                     : e.normalizecase == 2 ? "lower-case"
                                            : "Off";
  std::cout << "Setting normalizecase to " << name << std::endl;
}

void showTraceCommand(TransferEngine& e, const Args& args) {
  if (args.size() == 1) {
    const std::string w = lowerCase(e, args[0]);
    // The level numbers are 1 top rule, 2 full trace, 3 full trace with source indices, 4 top rule
    // id only and 0 off, and kNames is indexed by them in that order.
    if (w == "on" || w == "top") e.showtrace = 1;
    if (w == "all" || w == "full") e.showtrace = 2;
    if (w == "src") e.showtrace = 3;
    if (w == "toprule") e.showtrace = 4;
    if (w == "off") e.showtrace = 0;
  }
  static const char* const kNames[] = {"off", "top rule only", "full trace",
                                       "full trace with src indices", "top rule id only"};
  std::cout << "Setting showtrace to ";
  // kNames has five entries, so any level outside 0 to 4 is printed as its number rather than read
  // past the array.
  if (e.showtrace >= 0 && e.showtrace <= 4)
    std::cout << kNames[e.showtrace];
  else
    std::cout << e.showtrace;
  std::cout << std::endl;
}

void parseBeamCommand(TransferEngine& e, const Args& args) {
  if (args.empty()) return tooFewArguments();
  long long v = 0;
  // Any int is accepted, negative ones included; the command prints no confirmation, only an error
  // for a bad number.
  if (readWholeNumber("parsebeam", args[0], kIntMin, kIntMax, v)) e.parsebeam = static_cast<int>(v);
}

void latticeBeamCommand(const char* name, TransferEngine& e, const Args& args) {
  if (args.empty()) return tooFewArguments();
  long long v = 0;
  // "off" in any case skips the number check and leaves v at 0; for "rangebeam 50" v becomes 50,
  // and a bad word returns before latticebeam is touched.
  if (lowerCase(e, args[0]) != "off" && !readWholeNumber(name, args[0], 0, kUnsignedMax, v)) return;
  e.latticebeam = static_cast<unsigned>(v);
  // Zero, whether from "off" or typed as "0", is the no-limit value.
  if (e.latticebeam == 0)
    std::cout << "No limits on lattice output for a given range." << std::endl;
  else
    std::cout << "Limit lattice output for a given range to " << e.latticebeam << " arcs."
              << std::endl;
}

void openClassCommand(TransferEngine& e, const Args& args) {
  // With no arguments the current open-class list is printed one category per line, and nothing
  // changes.
  if (args.empty()) {
    for (const std::string& category : e.openclass) std::cout << category << '\n';
    std::cout.flush();
    return;
  }
  // The new words replace the whole list rather than being added to it.
  e.openclass = casedWords(e, args);
}

void allowedPartialsCommand(TransferEngine& e, const Args& args) {
  // An empty argument list is ignored silently, with no message and no change.
  if (args.empty()) return;
  const std::vector<std::string> words = casedWords(e, args);
  // Building a set drops duplicate words and replaces the previous set entirely.
  e.allowedpartials = std::set<std::string>(words.begin(), words.end());
}

void topNodeCommand(TransferEngine& e, const Args& args) {
  if (args.empty()) return tooFewArguments();
  const std::vector<std::string> words = casedWords(e, args);
  // Unlike allowedpartials, an empty list is reported; the given words replace the old set,
  // duplicates collapsed.
  e.topNode = std::set<std::string>(words.begin(), words.end());
}

void utf8Command(TransferEngine& e, const Args&) {
  e.utf8 = true;
  // Any earlier UnicodeTools object is replaced; from now on lowerCase goes through it, because
  // utf8 is set too.
  e.utools = std::make_unique<UnicodeTools>();
  std::cout << "Turning on UTF-8 mode" << std::endl;
}

void latin1Command(TransferEngine&, const Args&) {
  // Both categories are tried even when the first fails; each success changes how isspace and
  // tolower behave for every later line.
  const bool ctype = std::setlocale(LC_CTYPE, "es_ES") != nullptr;
  const bool collate = std::setlocale(LC_COLLATE, "es_ES") != nullptr;
  // The utf8 flag is not cleared here, so after a utf8 command lowerCase still prefers the Unicode
  // tools.
  if (!ctype || !collate)
    std::cerr << "latin1: the locale es_ES is not installed; character classes are unchanged"
              << std::endl;
  std::cout << "Turning on Latin-1 mode" << std::endl;
}

void setLogCommand(TransferEngine&, const Args& args) {
  // "null", "stdout" or any other word: kept for old initialisation files.
  if (args.empty()) tooFewArguments();
}

// --- Switches with more to them ---

void grammarDebugCommand(TransferEngine& e, const Args& args) {
  if (args.empty()) return tooFewArguments();
  // debug is numeric, so it passes through a bool for setSwitch: any nonzero value counts as on,
  // and afterwards it is only ever 0 or 1.
  bool on = e.debug != 0;
  setSwitch(e, args[0], on);
  e.debug = on ? 1 : 0;
  std::cout << "Setting grammar debug to " << onOff(on) << std::endl;
}

void parseByFsCommand(TransferEngine& e, const Args& args) {
  if (args.empty()) return tooFewArguments();
  setSwitch(e, args[0], e.byfs);
  // Morphology is set to whole-sentence mode whether the switch went on or off.
  e.morphtype = TransferEngine::WHOLESENT;
  std::cout << "Setting do morphology by sentence to " << onOff(e.byfs) << std::endl;
}

// A port of a server to reach or to listen on.
bool readPort(const std::string& command, const std::string& word, int& port) {
  long long v = 0;
  // Ports 1 to 65535 are accepted, so 0, negative numbers and anything out of range are reported
  // under the command name.
  if (!readWholeNumber(command, word, 1, 65535, v)) return false;
  port = static_cast<int>(v);
  return true;
}

void morphServerCommand(TransferEngine& e, const Args& args) {
  // args[0] is the host and args[1] the port, which is checked before anything is printed or
  // connected.
  if (args.size() < 2) return tooFewArguments();
  int port = 0;
  if (!readPort("morphserver", args[1], port)) return;
  std::cout << "Init morph server on " << args[0] << " port " << args[1] << std::endl;
  if (e.initMorphologyClient(args[0], port))
    std::cout << " Morphology connected" << std::endl;
  else
    std::cout << " Problem connecting to morphology server " << args[0] << " port " << args[1]
              << std::endl;
  // The morphology mode is set whether or not the connection worked: whole-sentence if parsebyfs
  // is on, otherwise per word through the server.
  e.morphtype = e.byfs ? TransferEngine::WHOLESENT : TransferEngine::SERVER;
}

void genMorphServerCommand(TransferEngine& e, const Args& args) {
  if (args.size() < 2) return tooFewArguments();
  int port = 0;
  if (!readPort("genmorphserver", args[1], port)) return;
  std::cout << "Init gen morph server on " << args[0] << " port " << args[1] << std::endl;
  // Unlike morphserver, this leaves the morphology mode alone; only the generation client is set
  // up.
  if (e.initGenMorphologyClient(args[0], port)) {
    std::cout << " Generational Morphology connected" << std::endl;
  } else {
    std::cout << " PROBLEM connecting to generational morphology server " << args[0] << " port "
              << args[1] << std::endl
              << "  Generational Morphology NOT CONNECTED" << std::endl;
  }
}

// Each structure named X0, or Y0, Y1 and so on when numbered.
void printAnalyses(std::vector<UKernel::FStruc>& fss, bool numbered) {
  if (fss.empty()) {
    std::cout << "Nothing returned" << std::endl;
    return;
  }
  for (std::size_t i = 0; i < fss.size(); ++i) {
    // Numbered output names three analyses Y0, Y1 and Y2; unnumbered output names every one of
    // them X0.
    fss[i].setName(UKernel::Symbol(numbered ? "Y" + std::to_string(i) : std::string("X0")));
    std::cout << fss[i] << std::endl;
  }
}

void doMorphCommand(TransferEngine& e, const Args& args) {
  if (args.empty()) return tooFewArguments();
  // No output at all when the morphology client was never set up or the mode is KIMMO.
  if (!e.morph.inited || e.morphtype == TransferEngine::KIMMO) return;
  // In server mode each word is analysed and printed on its own, with its analyses all named X0.
  if (e.morphtype == TransferEngine::SERVER) {
    for (const std::string& word : args) {
      std::cout << "Doing morphological analysis on " << word << std::endl;
      std::vector<UKernel::FStruc> fss = e.wordToFS(word);
      printAnalyses(fss, false);
    }
  } else if (e.byfs || e.morphtype == TransferEngine::WHOLESENT) {
    std::string text;
    for (const std::string& word : args) text += word + " ";
    std::cout << "Doing morphological analysis on " << text << std::endl;
    std::vector<UKernel::FStruc> fss = e.sentToFS(text);
    printAnalyses(fss, true);
  }
}

void doGenMorphCommand(TransferEngine& e, const Args& args) {
  // args[0] and args[1] go to getGeneratedWord, and the words from args[2] on make up the text to
  // turn into structures.
  if (args.size() < 3) return tooFewArguments();
  if (!e.genmorph.inited) return;
  std::string text;
  for (std::size_t i = 2; i < args.size(); ++i) text += args[i] + " ";
  std::cout << "Doing morphological generation on " << text << std::endl;
  const std::vector<UKernel::FStruc> structures = e.stringToFS(text);
  // Without a structure there is nothing to ask the server.
  std::vector<UKernel::FStruc> fss;
  // Only the first structure built from the text is sent for generation; the rest are ignored.
  if (!structures.empty()) fss = e.getGeneratedWord(args[0], args[1], structures[0]);
  printAnalyses(fss, true);
}

void serverCommand(TransferEngine& e, const Args& args) {
  if (args.empty()) return tooFewArguments();
  int port = 0;
  if (!readPort("server", args[0], port)) return;
  // The translation type is set to lattice before the server starts, so it is already in force for
  // everything the server handles.
  e.transtype = TransferEngine::LATTICE;
  e.startMEMTServer(port);
}

void arcScoresCommand(TransferEngine& e, const Args& args) {
  // Exactly one argument is required; none or several gives the unterminated wrong-number message.
  if (args.size() != 1) return wrongNumberOfArguments();
  setSwitch(e, args[0], e.usearcscores);
  std::cout << "Setting calculate arc scores to " << onOff(e.usearcscores) << std::endl;
}

void randomScoresCommand(TransferEngine& e, const Args& args) {
  // With no argument, random scores are turned on and every rule is rescored right away.
  if (args.empty()) {
    e.randomscores = true;
    rescoreRandomly(e);
    std::cout << "Turning on random scores" << std::endl;
    return;
  }
  setSwitch(e, args[0], e.randomscores);
  // Only "on" rescores, and it does so each time it is given; "off" clears the flag but keeps the
  // random scores already assigned.
  if (lowerCase(e, args[0]) == "on") rescoreRandomly(e);
  std::cout << "Setting random scores to " << onOff(e.randomscores) << std::endl;
}

// --- Debug groups ---

void setDebugGroup(TransferEngine& e, bool on) {
  e.debug = on ? 1 : 0;
  // The chained assignment sets the same value in seven flags; engine, decode, language-model,
  // attempt debug and findall are left as they are.
  e.parsedebug = e.traversedebug = e.transferdebug = e.fsdebug = e.filldebug = e.stepdebug =
      e.minimaldebug = on;
  std::cout << (on ? "Turning on all debug output" : "Turning off all debug output") << std::endl;
}

void debugStatusCommand(TransferEngine& e, const Args&) {
  // Findall is listed with the debug flags, though the debug group commands never change it.
  std::cout << "Minimal debug : " << onOff(e.minimaldebug) << '\n'
            << "Grammar debug : " << onOff(e.debug != 0) << '\n'
            << "Parse debug   : " << onOff(e.parsedebug) << '\n'
            << "Traverse debug: " << onOff(e.traversedebug) << '\n'
            << "Transfer debug: " << onOff(e.transferdebug) << '\n'
            << "FS debug      : " << onOff(e.fsdebug) << '\n'
            << "Step debug    : " << onOff(e.stepdebug) << '\n'
            << "Fill debug    : " << onOff(e.filldebug) << '\n'
            << "Find all      : " << onOff(e.findalltrans) << std::endl;
}

// --- Rules ---

void loadGrammarCommand(TransferEngine& e, const Args& args, bool overwrite) {
  if (args.empty()) return wrongNumberOfArguments();
  std::cout << "Loading rule file " << args[0] << " with " << std::flush;
  // The duplicate-overwrite setting is saved before the load and restored after it, so a reload
  // overrides duplicates for this one file only, and a plain load uses the current setting.
  const bool before = e.overwritedups;
  if (overwrite) e.overwritedups = true;
  // The start of the message is flushed before loading, so it shows up even if the load prints its
  // own output; the count then ends the line.
  const int added = e.loadRuleFile(args[0]);
  e.overwritedups = before;
  std::cout << added << " rules added" << std::endl;
}

void loadLexiconCommand(TransferEngine& e, const Args& args) {
  if (args.empty()) return tooFewArguments();
  std::cout << "Loading lexicon file " << args[0] << " with " << std::flush;
  // The count finishes the line whose beginning was flushed just before loading.
  const int entries = e.loadLexiconFile(args[0]);
  std::cout << entries << " lexical entries added" << std::endl;
}

// The confirmation follows a write that worked; a failed one has been
// reported on the error stream.
void saveGrammarCommand(TransferEngine& e, const Args& args) {
  if (args.empty()) return tooFewArguments();
  if (e.saveGrammar(args[0])) std::cout << "Saving current grammar to " << args[0] << std::endl;
}

void saveLexiconCommand(TransferEngine& e, const Args& args) {
  if (args.empty()) return tooFewArguments();
  if (e.saveLexicon(args[0])) std::cout << "Saving current lexicon to " << args[0] << std::endl;
}

void loadContextCommand(TransferEngine& e, const Args& args) {
  if (args.empty()) return tooFewArguments();
  std::cout << "Loading context scores file:  " << args[0] << std::endl;
  // The result is not checked, so the message above appears whether or not the file loaded.
  e.loadContextScores(args[0]);
}

// A rule or group number as typed: only a plain decimal number in range
// names one, anything else names nothing.
bool readPosition(const std::string& word, std::size_t size, std::size_t& position) {
  // Requiring a digit first turns away "-1", "+1" and blanks, which strtoull would otherwise
  // accept (it would wrap "-1" round to a huge value).
  if (word.empty() || !std::isdigit(static_cast<unsigned char>(word[0]))) return false;
  char* end = nullptr;
  errno = 0;
  const unsigned long long v = std::strtoull(word.c_str(), &end, 10);
  // With 10 rules, "9" names one and "10" names none; with an empty list every word names nothing.
  // Trailing text and overflow are also rejected.
  if (*end != '\0' || errno != 0 || v >= size) return false;
  position = static_cast<std::size_t>(v);
  return true;
}

void ruleCommand(TransferEngine& e, const Args& args) {
  if (args.empty()) return tooFewArguments();
  // Each argument is handled in order: a word containing a comma is passed to printRule as text, a
  // valid position by number, and anything else is skipped silently.
  for (const std::string& a : args) {
    std::size_t number = 0;
    if (a.find(',') != std::string::npos)
      e.printRule(a);
    else if (readPosition(a, e.rules.size(), number))
      e.printRule(static_cast<unsigned>(number));
  }
}

void printGroupMembers(const TransferEngine& e, const ParseGroup& group) {
  // Member indices past the end of the rule list are skipped; each rule id is followed by one
  // blank.
  for (unsigned r : group.trules)
    if (r < e.rules.size()) std::cout << e.rules[r]->ruleid << ' ';
}

void parseGroupCommand(TransferEngine& e, const Args& args) {
  if (args.empty()) return tooFewArguments();
  std::size_t g = 0;
  // A bad group number returns silently, printing not even a blank line.
  if (!readPosition(args[0], e.parsegroups.size(), g)) return;
  printGroupMembers(e, *e.parsegroups[g]);
  std::cout << std::endl;
}

void allParseGroupsCommand(TransferEngine& e, const Args&) {
  for (const auto& group : e.parsegroups) {
    // One line per group: its source left-hand side, a colon, then the ids of its members.
    std::cout << group->src_lhs << " : ";
    printGroupMembers(e, *group);
    std::cout << '\n';
  }
  std::cout.flush();
}

void listRuleIdsCommand(TransferEngine& e, const Args& args) {
  if (args.empty()) return tooFewArguments();
  // The search word is lower-cased before the engine sees it.
  e.printRuleFinder(lowerCase(e, args[0]));
}

void deleteLastCommand(TransferEngine& e, const Args& args) {
  if (args.empty()) return tooFewArguments();
  long long n = 0;
  // Any int is accepted, zero and negative numbers included, and passed on as it is.
  if (readWholeNumber("deln", args[0], kIntMin, kIntMax, n))
    e.deleteLastNRules(static_cast<int>(n));
}

void deleteCommand(TransferEngine& e, const Args& args) {
  if (args.empty()) return tooFewArguments();
  // The id follows the engine's case policy (applyCase), not the lower-casing used by the watch
  // commands.
  const std::string id = e.applyCase(args[0]);
  std::cout << "Deletion of " << id << (e.deleteRule(id) ? " successful!" : " NOT successful.")
            << std::endl;
}

void clearAllCommand(TransferEngine& e, const Args&) {
  e.clearall();
  std::cout << "Deleting all loaded rules." << std::endl;
}

// --- Rule debugging: IDs are lower-cased before the lists see them ---

void addWatchCommand(TransferEngine& e, const Args& args) {
  if (args.empty()) return tooFewArguments();
  // Every argument is added as a watch, one message each, while rmwatch removes only its first.
  for (const std::string& a : args) {
    const std::string id = lowerCase(e, a);
    std::cout << "Adding rule watch : " << id << std::endl;
    e.addWatch(id);
  }
}

void removeWatchCommand(TransferEngine& e, const Args& args) {
  if (args.empty()) return tooFewArguments();
  const std::string id = lowerCase(e, args[0]);
  std::cout << "Removing rule watch : " << id << std::endl;
  e.deleteWatch(id);
}

Handler withLowerCasedId(void (*action)(TransferEngine&, const std::string&)) {
  // Adapter for fail and filter commands: only the first argument is used, lower-cased; others are
  // ignored.
  return [action](TransferEngine& e, const Args& args) {
    if (args.empty()) return tooFewArguments();
    action(e, lowerCase(e, args[0]));
  };
}

// --- Translation ---

// The sentence of a translation command: the words, each followed by one
// blank.
std::string sentenceOf(Args::const_iterator begin, Args::const_iterator end) {
  std::string sentence;
  // Every word gets a trailing blank, so ["la", "casa"] gives "la casa " and an empty range gives
  // "".
  for (auto it = begin; it != end; ++it) sentence += *it + " ";
  return sentence;
}

// The processor clock at the start of a timed translation; -1 when timing is
// off or the clock cannot be read (then the timing is skipped, said once).
std::clock_t startTimer(const TransferEngine& e) { return startClock(e.tracktime); }

void reportTime(const TransferEngine& e, std::clock_t started) {
  double seconds = 0;
  if (!e.tracktime || !elapsedSeconds(started, seconds)) return;
  // The elapsed time is cut to whole seconds, so 2.9 seconds prints as 2.
  std::cout << "Parse/Transfer took " << static_cast<long>(seconds) << " seconds" << std::endl;
}

std::string partialTranslation(TransferEngine& e) {
  // With a language model in use, the partial translation is chosen by it; otherwise the plain
  // choice is used.
  return e.uselm ? e.bestpartiallm() : e.bestpartial();
}

// The translations of a sentence parsed completely, at most n of them (n -1:
// all), with all translations sought when `all` is set. Empty when the parse
// is not complete or nothing transfers.
void completeTranslations(TransferEngine& e, bool all, int n,
                          std::vector<std::string>& translations,
                          std::vector<std::string>& target_fstructs) {
  translations.clear();
  target_fstructs.clear();
  // A negative topparse means there is no complete parse, and both lists stay empty.
  if (e.topparse < 0) return;
  std::vector<std::vector<std::string>> target_wordfss;
  const bool findall = e.findalltrans;
  // findalltrans is saved and restored around the transfer, so `all` forces a full search for this
  // call only.
  if (all) e.findalltrans = true;
  e.transfer(translations, target_fstructs, target_wordfss);
  e.findalltrans = findall;
  // With n = 3 and five translations found, three are kept; n = 0 keeps none, so the caller falls
  // back as if no full parse existed. The structure list is not cut, but only as many entries as
  // there are translations get printed.
  if (n >= 0 && translations.size() > static_cast<std::size_t>(n))
    translations.resize(static_cast<std::size_t>(n));
}

void printTranslations(const std::vector<std::string>& translations,
                       const std::vector<std::string>& target_fstructs) {
  // Each entry prints its index, a tab, the translation, then its structure, or an empty line when
  // there is none, followed by blank lines.
  for (std::size_t i = 0; i < translations.size(); ++i)
    std::cout << i << ":\t" << translations[i] << '\n'
              << (i < target_fstructs.size() ? target_fstructs[i] : "") << "\n\n\n";
  std::cout.flush();
}

const char* const kNoFullParse = "** NO FULL PARSE FOUND.  DOING PARTIAL TRANSFER: ";

void transCommand(TransferEngine& e, const Args& args) {
  if (args.empty()) return tooFewArguments();
  // The counters are zeroed before each translation so they reflect only this sentence.
  e.fromtotal = e.fromgrammar = e.fromlexicon = e.fromunknown = e.frommorph = e.fromcompounds = 0;
  e.transtype = TransferEngine::SENTENCE;
  const std::clock_t started = startTimer(e);
  std::vector<std::string> translations;
  std::vector<std::string> traces;
  // The traces are filled in but not printed by this command.
  e.translate(sentenceOf(args.begin(), args.end()), translations, traces);
  for (std::size_t i = 0; i < translations.size(); ++i)
    std::cout << i << ": " << translations[i] << '\n';
  // With no complete translation, the best partial translation is printed instead.
  if (translations.empty())
    std::cout << " * No complete translation found" << '\n' << partialTranslation(e) << '\n';
  std::cout.flush();
  reportTime(e, started);
}

// The number of translations wanted: a whole number, -1 for all.
bool readCount(const char* command, const std::string& word, int& n) {
  long long v = 0;
  // -1 is the lowest count accepted, asking for every translation; anything lower is reported.
  if (!readWholeNumber(command, word, -1, kIntMax, v)) return false;
  n = static_cast<int>(v);
  return true;
}

// Translations come back as text: no lattice is written by these commands.
void transNCommand(TransferEngine& e, const Args& args) {
  if (args.size() < 2) return tooFewArguments();
  int n = 0;
  if (!readCount("transn", args[0], n)) return;
  e.transtype = TransferEngine::SENTENCE;
  const std::string sentence = sentenceOf(args.begin() + 1, args.end());
  std::cout << "Producing " << n << " translations for " << sentence << std::endl;
  std::vector<std::string> translations;
  std::vector<std::string> target_fstructs;
  // A nonzero parse result is taken as a parse worth transferring, and all translations are sought
  // before cutting to n.
  if (e.parse(sentence) != 0) completeTranslations(e, true, n, translations, target_fstructs);
  if (!translations.empty()) return printTranslations(translations, target_fstructs);
  std::cout << '\n' << kNoFullParse << '\n';
  std::vector<std::string> nbest;
  // The fallback asks for n partial translations, with the same count as the complete ones.
  e.nbestpartial(n, nbest);
  for (std::size_t i = 0; i < nbest.size(); ++i) std::cout << i << ":\t" << nbest[i] << '\n';
  std::cout.flush();
}

void transNFileCommand(TransferEngine& e, const Args& args) {
  if (args.size() < 2) {
    std::cout << "Usage: transnfile N filename" << std::endl;
    return;
  }
  int n = 0;
  if (!readCount("transnfile", args[0], n)) return;
  e.transtype = TransferEngine::SENTENCE;
  // The third word, if given, names the output; otherwise ".nbst" is appended, so "transnfile 5
  // news.txt" writes news.txt.nbst.
  e.translatefile_nbest(args[1], n, args.size() > 2 ? args[2] : args[1] + ".nbst");
}

void transFileCommand(TransferEngine& e, const Args& args) {
  if (args.empty()) return tooFewArguments();
  std::cout << "Translating file: " << args[0] << std::endl;
  e.transtype = TransferEngine::SENTENCE;
  std::vector<std::string> translations;
  // The two-file form is used only when an output file is named.
  if (args.size() > 1)
    e.translatefile(args[0], args[1], translations);
  else
    e.translatefile(args[0], translations);
}

void transFileSgmCommand(TransferEngine& e, const Args& args) {
  if (args.size() < 2) return tooFewArguments();
  std::cout << "Translating file: " << args[0] << std::endl;
  const bool sgml = e.sgmloutput;
  // SGML output is forced on for this file alone and restored afterwards; the system id from
  // args[1] stays set after the command ends.
  e.sgmloutput = true;
  e.sgmlsysid = args[1];
  e.transtype = TransferEngine::SENTENCE;
  std::vector<std::string> translations;
  // args[2] optionally names the output file, just as args[1] does for transfile.
  if (args.size() > 2)
    e.translatefile(args[0], args[2], translations);
  else
    e.translatefile(args[0], translations);
  e.sgmloutput = sgml;
}

void parseCommand(TransferEngine& e, const Args& args) {
  if (args.empty()) return tooFewArguments();
  // Both tests must pass: a nonzero parse result and a non-negative topparse; otherwise no parses
  // are shown.
  if (e.parse(sentenceOf(args.begin(), args.end())) == 0 || e.topparse < 0) {
    std::cout << "No complete parses found" << std::endl;
    return;
  }
  std::cout << "Displaying parses: " << std::endl;
  e.showParses();
}

// Why the sentence translates as it does; changes nothing in the engine.
void whyTransCommand(TransferEngine& e, const Args& args) {
  if (args.empty()) {
    std::cout << "Usage: whytrans sentence" << std::endl;
    return;
  }
  std::cout << explainTranslation(e, sentenceOf(args.begin(), args.end())) << std::flush;
}

void partialTransCommand(TransferEngine& e, const Args& args) {
  if (args.empty()) return tooFewArguments();
  // The parse result is not checked; partial transfer works on whatever the parse left, chunked by
  // "NP".
  e.parse(sentenceOf(args.begin(), args.end()));
  std::vector<std::string> chunks;
  e.partialtransfer("NP", chunks);
  if (chunks.empty()) std::cout << "No partial translations" << '\n';
  for (const std::string& chunk : chunks) std::cout << "chunk: " << chunk << '\n';
  std::cout.flush();
}

// --- Lattices, language model and decoding ---

// The optional sentence number of a lattice command: -1 (every sentence)
// when absent. False when it is not a number (reported).
bool readSentenceIndex(const char* command, const Args& args, std::size_t at, int& index) {
  index = -1;
  if (args.size() <= at) return true;
  long long v = 0;
  // An explicit -1 is accepted too, with the same meaning as leaving the number out.
  if (!readWholeNumber(command, args[at], -1, kIntMax, v)) return false;
  index = static_cast<int>(v);
  return true;
}

std::string outputName(const Args& args, const char* extension) {
  // An explicit second word names the output; otherwise the extension is appended, so "decode
  // x.ltc" writes x.ltc.sgm.
  return args.size() > 1 ? args[1] : args[0] + extension;
}

void memtFileCommand(TransferEngine& e, const Args& args) {
  if (args.empty()) return tooFewArguments();
  // The output is always the input name plus ".memt"; any further words are ignored.
  e.produceMEMTFile(args[0], args[0] + ".memt", "NP");
}

void memtFullCommand(TransferEngine& e, const Args& args) {
  if (args.empty()) return tooFewArguments();
  std::cout << "Produce MEMT full file for " << args[0] << std::endl;
  e.produceMEMTFileFull(args[0], outputName(args, ".memt"));
}

void smtFullCommand(TransferEngine& e, const Args& args) {
  if (args.empty()) return tooFewArguments();
  int index = -1;
  // The sentence number is the third word, so to pick one the output name must be given as well.
  if (!readSentenceIndex("smtfull", args, 2, index)) return;
  const std::string out = outputName(args, ".ltc");
  e.transtype = TransferEngine::LATTICE;
  std::cout << "Produce SMT MEMT full (lattice) file for " << args[0] << " to " << out << std::endl;
  e.produceSMTFileFull(args[0], out, index);
}

void smtDecodeCommand(TransferEngine& e, const Args& args, bool context) {
  if (args.empty()) return tooFewArguments();
  int index = -1;
  // The command name passed in is the one reported if the sentence number is bad.
  if (!readSentenceIndex(context ? "smtcontext" : "smtfile", args, 2, index)) return;
  const std::string out = outputName(args, ".sgm");
  e.transtype = TransferEngine::LATTICE;
  std::cout << "Produce SMT decoded file for " << args[0] << " to " << out << std::flush;
  // The context variant uses the integrated decoder and the plain one the full decoder, with the
  // same file and index rules.
  if (context)
    e.decodeSMTFileIntegrated(args[0], out, index);
  else
    e.decodeSMTFileFull(args[0], out, index);
}

void decodeCommand(TransferEngine& e, const Args& args) {
  if (args.empty()) return tooFewArguments();
  const std::string out = outputName(args, ".sgm");
  std::cout << "Decoding lattice file " << args[0] << " to " << out << std::flush;
  e.decodeLattice(args[0], out);
}

void useLmCommand(TransferEngine& e, const Args& args) {
  if (args.size() < 2) return tooFewArguments();
  std::cout << "Loading language model at " << args[1] << std::endl;
  // Both words go to loadLM as they are; the language model is switched on regardless of how the
  // load went.
  e.loadLM(args[0], args[1]);
  e.uselm = true;
}

// A line that is no command: its words, the first lower-cased, are a
// sentence to translate.
void translateSentenceLine(TransferEngine& e, Args words) {
  // The word list is a copy, so lowering its first word leaves the caller's words untouched;
  // "Hello world" is translated as "hello world ".
  words[0] = lowerCase(e, words[0]);
  const std::string sentence = sentenceOf(words.begin(), words.end());
  const std::clock_t started = startTimer(e);
  std::vector<std::string> translations;
  std::vector<std::string> target_fstructs;
  // Nothing forces a full search here, so findalltrans decides, and -1 keeps every translation
  // found.
  if (e.parse(sentence) != 0) completeTranslations(e, false, -1, translations, target_fstructs);
  if (!translations.empty())
    printTranslations(translations, target_fstructs);
  else
    std::cout << '\n' << kNoFullParse << '\n' << partialTranslation(e) << std::endl;
  reportTime(e, started);
}

// --- The table ---

void addAll(std::map<std::string, Handler>& table, std::initializer_list<const char*> names,
            const Handler& handler) {
  // map::emplace never replaces an existing key, so if a name is registered twice the first
  // handler stays and the later one is ignored.
  for (const char* name : names) table.emplace(name, handler);
}

std::map<std::string, Handler> makeCommandTable() {
  using E = TransferEngine;
  // Every key is lower case, because processCommand lower-cases the command word before looking it
  // up.
  std::map<std::string, Handler> t;

  // On/off switches.
  const struct {
    std::initializer_list<const char*> names;
    bool E::*member;
    const char* confirmation;
  } switches[] = {
      {{"sortrules"}, &E::sortrules, "Setting rule sorting to "},
      {{"skipsort"}, &E::skipsort, "Setting skipped word arc sorting to "},
      {{"alwaysmorph"}, &E::alwaysdomorph, "Setting always do morphology to "},
      {{"checklexicon"}, &E::checklexicon, "Setting always check lexicon w/ original word to "},
      {{"includesource", "includetrace"}, &E::includesource, "Setting output source text to "},
      {{"enginedebug"}, &E::enginedebug, "Setting engine debug to "},
      {{"lmdebug"}, &E::lmdebug, "Setting language model debug to "},
      {{"attemptdebug"}, &E::attemptdebug, "Setting attempt debug to "},
      {{"decodedebug"}, &E::decodedebug, "Setting decode debug to "},
      {{"uselimits"}, &E::uselimits, "Setting use limits during transfer to "},
      {{"parsedebug"}, &E::parsedebug, "Setting parse debug to "},
      {{"traversedebug"}, &E::traversedebug, "Setting traverse debug to "},
      {{"transferdebug"}, &E::transferdebug, "Setting transfer debug to "},
      {{"fsdebug"}, &E::fsdebug, "Setting feature unification debug to "},
      {{"filldebug"}, &E::filldebug, "Setting feature filling debug to "},
      {{"minimaldebug"}, &E::minimaldebug, "Setting minimal debug to "},
      {{"stepdebug"}, &E::stepdebug, "Setting step by step debug to "},
      {{"findall"}, &E::findalltrans, "Setting find all translations to "},
      {{"timer"}, &E::tracktime, "Setting timer to "},
      {{"sgmlout"}, &E::sgmloutput, "Setting sgml output to "},
      {{"logdomain"}, &E::logdomain, "Setting -log domain scoring to "},
      {{"gzip"}, &E::gzip, "Setting gzip lattice output to "},
      {{"latticedups"}, &E::latticedups, "Setting allow lattice duplicates to "},
  };
  // All names in an entry share one handler built for that entry's field and message.
  for (const auto& s : switches) addAll(t, s.names, onOffSwitch(s.member, s.confirmation));
  t.emplace("grammardebug", grammarDebugCommand);
  t.emplace("parsebyfs", parseByFsCommand);
  t.emplace("arcscores", arcScoresCommand);
  t.emplace("morphserver", morphServerCommand);
  t.emplace("genmorphserver", genMorphServerCommand);
  t.emplace("domorph", doMorphCommand);
  t.emplace("dogenmorph", doGenMorphCommand);
  t.emplace("server", serverCommand);
  t.emplace("memtserver", serverCommand);
  t.emplace("randomscores", randomScoresCommand);

  // Settings with a value.
  t.emplace("normalizecase", normalizeCaseCommand);
  t.emplace("showtrace", showTraceCommand);
  t.emplace("unkpolicy", textSetting(&E::unkpolicy, "Setting unknown policy to \""));
  t.emplace("srclang", textSetting(&E::srclangname, "Setting source language name to \""));
  t.emplace("tgtlang", textSetting(&E::tgtlangname, "Setting target language name to \""));
  t.emplace("docid", textSetting(&E::sgmldocid, "Setting document id to \""));
  t.emplace("sysid", textSetting(&E::sgmlsysid, "Setting system id to \""));
  t.emplace("lengthlimit", unsignedSetting("lengthlimit", &E::lengthlimit,
                                           "Setting constituent word length limit to "));
  t.emplace("parsepruning",
            unsignedSetting("parsepruning", &E::parseprune, "Setting parse pruning level to "));
  t.emplace("xferpruning",
            unsignedSetting("xferpruning", &E::xferprune, "Setting transfer pruning level to "));
  t.emplace("lexpruning",
            unsignedSetting("lexpruning", &E::lexprune, "Setting lexical pruning level to "));
  t.emplace("parsebeam", parseBeamCommand);
  t.emplace("lmweight",
            fractionSetting("lmweight", &E::lmWeight, "Setting language model weight to "));
  t.emplace("ruleweight",
            fractionSetting("ruleweight", &E::ruleWeight, "Setting rule score weight to "));
  for (const char* name : {"latticebeam", "rangebeam"})
    t.emplace(name, [name](E& e, const Args& a) { latticeBeamCommand(name, e, a); });
  t.emplace("openclass", openClassCommand);
  addAll(t, {"allowedpartials", "partialfilter"}, allowedPartialsCommand);
  t.emplace("topnode", topNodeCommand);
  t.emplace("utf8", utf8Command);
  t.emplace("latin1", latin1Command);
  t.emplace("setlog", setLogCommand);

  // Debug groups.
  addAll(t, {"alldebug", "allon"}, [](E& e, const Args&) { setDebugGroup(e, true); });
  addAll(t, {"alloff", "quiet"}, [](E& e, const Args&) { setDebugGroup(e, false); });
  t.emplace("debugstatus", debugStatusCommand);

  // Rules.
  addAll(t, {"loadgra", "loadrules"}, [](E& e, const Args& a) { loadGrammarCommand(e, a, false); });
  addAll(t, {"reloadgra", "reloadrules"},
         [](E& e, const Args& a) { loadGrammarCommand(e, a, true); });
  t.emplace("loadlex", loadLexiconCommand);
  t.emplace("savegra", saveGrammarCommand);
  t.emplace("savelex", saveLexiconCommand);
  t.emplace("loadcontext", loadContextCommand);
  t.emplace("rule", ruleCommand);
  t.emplace("pg", parseGroupCommand);
  addAll(t, {"allparsegroups", "allpgs"}, allParseGroupsCommand);
  t.emplace("allrules", [](E& e, const Args&) { std::cout << e.getAllRules() << std::flush; });
  t.emplace("alllexicon",
            [](E& e, const Args&) { std::cout << e.getAllLexicalRules() << std::flush; });
  t.emplace("listruleids", listRuleIdsCommand);
  t.emplace("deln", deleteLastCommand);
  t.emplace("del", deleteCommand);
  t.emplace("clear", [](E& e, const Args&) { e.clear(); });
  t.emplace("clearall", clearAllCommand);

  // Rule debugging.
  t.emplace("addwatch", addWatchCommand);
  t.emplace("rmwatch", removeWatchCommand);
  t.emplace("listwatches", [](E& e, const Args&) { e.printWatches(); });
  t.emplace("addfail", withLowerCasedId([](E& e, const std::string& id) { e.addRuleFail(id); }));
  t.emplace("rmfail", withLowerCasedId([](E& e, const std::string& id) { e.removeRuleFail(id); }));
  t.emplace("listfails", [](E& e, const Args&) { std::cout << e.listRuleFails() << std::flush; });
  t.emplace("addfilter",
            withLowerCasedId([](E& e, const std::string& id) { e.addOneTimeRuleFilter(id); }));
  t.emplace("rmfilter",
            withLowerCasedId([](E& e, const std::string& id) { e.removeOneTimeRuleFilter(id); }));
  t.emplace("listfilters", [](E& e, const Args&) { e.listOneTimeRuleFilters(); });

  // Translation.
  t.emplace("trans", transCommand);
  t.emplace("transn", transNCommand);
  t.emplace("transnfile", transNFileCommand);
  t.emplace("transfile", transFileCommand);
  t.emplace("transfilesgm", transFileSgmCommand);
  t.emplace("parse", parseCommand);
  t.emplace("ptrans", partialTransCommand);
  t.emplace("whytrans", whyTransCommand);

  // Lattices, language model and decoding.
  t.emplace("memtfile", memtFileCommand);
  t.emplace("memtfull", memtFullCommand);
  t.emplace("smtfull", smtFullCommand);
  t.emplace("smtfile", [](E& e, const Args& a) { smtDecodeCommand(e, a, false); });
  t.emplace("smtcontext", [](E& e, const Args& a) { smtDecodeCommand(e, a, true); });
  t.emplace("decode", decodeCommand);
  t.emplace("uselm", useLmCommand);

  // General.
  addAll(t, {"help", "h"}, [](E& e, const Args&) { e.printHelp(); });
  // All three names end the process through quitProcess and never return to the caller.
  addAll(t, {"quit", "exit", "q"}, [](E& e, const Args&) { quitProcess(e); });
  return t;
}

const std::map<std::string, Handler>& commandTable() {
  // The table is built once, on the first call, and shared by every later command.
  static const std::map<std::string, Handler> table = makeCommandTable();
  return table;
}

}  // namespace

void TransferEngine::processCommand(const std::string& line) {
  const Args words = splitCommandLine(line);
  // Blank lines and lines holding only a comment do nothing.
  if (words.empty()) return;
  const auto& table = commandTable();
  const auto it = table.find(lowerCase(*this, words[0]));
  // A first word that is not a command makes the whole line, that word included, a sentence to
  // translate.
  if (it == table.end()) return translateSentenceLine(*this, words);
  // The handler gets only the words after the command word, so args[0] is the first argument.
  it->second(*this, Args(words.begin() + 1, words.end()));
}
