// refinement/RefinementSteps.h
// Small steps shared by the lexical and grammar refinements.
#pragma once

#include <string>

class KalConstraint;
class KalRule;

namespace refinementsteps {

// Byte-wise lower-casing with the C library.
std::string StringToLower(std::string text);

// The rule text on standard output; nothing for null.
void PrintRule(const KalRule* rule);
// The one-line text of a constraint on standard output, without line end.
void PrintConstraint(const KalConstraint* constraint);

// Whether `pos` names a target constituent of `rule` (1 .. count).
bool IsTargetPosition(const KalRule* rule, int pos);

// The report of an engine test with the usual banners: success for 2 and 1,
// `failureText` inside the failure banners for 0. Nothing for other values
// (no test was made).
void ReportTestResult(int check, const char* failureText);

}  // namespace refinementsteps
