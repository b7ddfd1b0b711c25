// transfer/engine/ruleOutput.cpp
// Writing the rules of the store: single rules, whole grammars and lexicons.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "transfer/engine/TRule.h"
#include "transfer/engine/TransferEngine.h"

namespace {

std::string ruleText(const TRule& rule) {
  std::ostringstream os;
  os << rule;
  return os.str();
}

// Writes the whole text or leaves the file as it was: the text goes to a
// new file beside it, which then takes the file's place.
bool writeFile(const std::string& file, const std::string& text) {
  std::cout << "Saving to " << file << std::endl;
  const std::string temporary = file + ".saving-" + std::to_string(::getpid());
  std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
  if (!out) {
    std::cerr << "Unable to open " << file << std::endl;
    return false;
  }
  out << text;
  out.close();
  if (!out) {
    std::remove(temporary.c_str());
    std::cerr << "Unable to write " << file << std::endl;
    return false;
  }
  if (std::rename(temporary.c_str(), file.c_str()) != 0) {
    const int error = errno;
    std::remove(temporary.c_str());
    std::cerr << "Unable to write " << file << ": " << std::strerror(error) << std::endl;
    return false;
  }
  return true;
}

}  // namespace

std::string TransferEngine::getRule(const std::string& id) const {
  auto it = rulelookup.find(id);
  if (it == rulelookup.end() || it->second >= rules.size()) return "";
  return ruleText(*rules[it->second]) + "\n";
}

std::string TransferEngine::getAllRules() const {
  std::string out;
  for (const auto& r : rules)
    if (r->type == TRule::PHRASE) out += ruleText(*r) + "\n";
  return out;
}

std::string TransferEngine::getAllLexicalRules() const {
  std::string out;
  for (const auto& r : rules)
    if (r->type != TRule::PHRASE) out += ruleText(*r) + "\n";
  return out;
}

bool TransferEngine::saveGrammar(const std::string& file) {
  std::string text = "(topnode";
  for (const std::string& category : topNode) text += " " + category;
  text += ")\n\n";
  return writeFile(file, text + getAllRules());
}

bool TransferEngine::saveLexicon(const std::string& file) {
  // Entries of the lexicon file index that were never needed are still
  // part of the lexicon: their text follows the loaded entries unchanged.
  std::string text = getAllLexicalRules();
  for (const auto& entry : lexiconfiledb) text += entry.second;
  return writeFile(file, text);
}

void TransferEngine::printRule(const std::string& ruleid) const {
  auto it = rulelookup.find(ruleid);
  if (it != rulelookup.end()) printRule(it->second);
}

void TransferEngine::printRule(unsigned number) const {
  if (number >= rules.size()) return;
  std::cout << '\n' << *rules[number] << std::endl;
}

void TransferEngine::printRuleFinder(const std::string& category) const {
  auto it = rulefinder.find(category);
  if (it == rulefinder.end()) return;
  for (unsigned g : it->second) {
    if (g >= parsegroups.size() || parsegroups[g]->trules.empty()) continue;
    const unsigned first = parsegroups[g]->trules.front();
    if (first >= rules.size()) continue;
    std::cout << "In firstrhs_rules " << g << " " << rules[first]->ruleid << std::endl;
  }
}
