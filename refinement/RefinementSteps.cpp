// refinement/RefinementSteps.cpp
#include "refinement/RefinementSteps.h"

#include <cctype>
#include <iostream>

#include "rules/KalConstraints.h"
#include "rules/KalRule.h"

namespace refinementsteps {

// Helpers for the refinement steps: byte-wise lower-casing, printing a rule or constraint to
// standard output (skipping null), a range test on target constituent positions, and the bannered
// transcript of an engine test result.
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

bool IsTargetPosition(const KalRule* rule, int pos) {
  // Positions are 1-based: with 3 target constituents, 1 to 3 pass while 0 and 4 fail; a null rule
  // fails.
  return rule != nullptr && pos >= 1 && pos <= rule->GetNumTLConstituents();
}

void ReportTestResult(int check, const char* failureText) {
  const std::string successOpen = "\n\n" + std::string(57, '*') + "\n";
  const std::string successClose = std::string(61, '*') + "\n\n\n";
  // Only 2, 1 and 0 print anything; -1 or any other value leaves the transcript unchanged.
  switch (check) {
    case 2:
      std::cout << successOpen << "Refinement was successfull. Stopping here :-)\n" << successClose;
      break;
    case 1:
      std::cout << successOpen << "Refinement was successfull, but lexical ambiguity increased\n"
                << successClose;
      break;
    case 0:
      std::cout << "\n"
                << std::string(59, '*') << "\n"
                << failureText << std::string(61, '*') << "\n\n";
      break;
    default:
      break;
  }
}

}  // namespace refinementsteps
