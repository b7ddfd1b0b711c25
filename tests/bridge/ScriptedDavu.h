// tests/bridge/ScriptedDavu.h
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bridge/DavuEngine.h"

// An engine wrapper whose translations are given by the test: each source
// sentence maps to its complete translations with their tree texts, in
// order (the sentence is looked up without trailing blanks, which the
// correction instances leave on their sentences). Everything else (commands, rule loading) goes to
// the real engine.
class ScriptedDavu : public DavuEngine {
 public:
  using Alternatives = std::vector<std::pair<std::string, std::string>>;

  explicit ScriptedDavu(const std::string& initFileName = kDefaultInitFileName)
      : DavuEngine(initFileName) {}

  std::map<std::string, Alternatives> script;
  std::string partial = "PARTIAL";
  // Source sentences translated, in order.
  std::vector<std::string> asked;

 protected:
  int EngineTranslate(const std::string& SL, std::vector<std::string>& translations,
                      std::vector<std::string>& traces) override {
    asked.push_back(SL);
    translations.clear();
    traces.clear();
    std::string key = SL;
    while (!key.empty() && key.back() == ' ') key.pop_back();
    auto it = script.find(key);
    if (it == script.end()) return 0;
    for (const auto& [translation, trace] : it->second) {
      translations.push_back(translation);
      traces.push_back(trace);
    }
    return static_cast<int>(translations.size());
  }
  std::string EngineBestPartial() override { return partial; }
};
