// refinement/RefinementSteps.cpp
#include "refinement/RefinementSteps.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>

#include "rules/KalConstraints.h"
#include "rules/KalRule.h"
#include "rules/KalRuleCollection.h"

namespace refinementsteps {

const Word& WordAt(const std::vector<Word>& words, int pos) {
  static const Word kNoWord;
  if (pos < 1 || pos > static_cast<int>(words.size())) return kNoWord;
  return words[static_cast<size_t>(pos - 1)];
}

std::string StringToLower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

void PrintRule(const KalRule* rule) {
  if (rule != nullptr) rule->output(std::cout);
}

void PrintConstraint(const KalConstraint* constraint) {
  if (constraint != nullptr) constraint->output(std::cout);
}

bool IsTargetPosition(const KalRule* rule, int pos, bool allowOwnNode) {
  if (rule == nullptr) return false;
  return (allowOwnNode ? pos >= 0 : pos >= 1) && pos <= rule->GetNumTLConstituents();
}

bool WriteRuleFile(const KalRuleCollection& collection, const std::string& fileName,
                   bool lexicon) {
  const std::string temporary = fileName + ".part";
  errno = 0;
  bool written = false;
  {
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    if (file) {
      if (lexicon)
        collection.OutputLexicon(file);
      else
        collection.OutputGrammar(file);
      file.close();
      written = !file.fail();
    }
  }
  if (written && std::rename(temporary.c_str(), fileName.c_str()) == 0) return true;
  const int error = errno;
  std::remove(temporary.c_str());
  std::cout.flush();
  std::cerr << "Cannot write rule file \"" << fileName
            << "\": " << (error != 0 ? std::strerror(error) : "write error") << "\n";
  return false;
}

void ReportTestResult(int check, const char* failureText) {
  const std::string successOpen = "\n\n" + std::string(57, '*') + "\n";
  const std::string successClose = std::string(61, '*') + "\n\n\n";
  switch (check) {
    case 2:
      std::cout << successOpen << "Refinement was successfull. Stopping here :-)\n" << successClose;
      break;
    case 1:
      std::cout << successOpen << "Refinement was successfull, but lexical ambiguity increased\n"
                << successClose;
      break;
    case 0:
      std::cout << "\n" << std::string(59, '*') << "\n"
                << failureText << std::string(61, '*') << "\n\n";
      break;
    default:
      break;
  }
}

}  // namespace refinementsteps
