// refinement/RefinementSteps.h
// Small steps shared by the lexical and grammar refinements.
#pragma once

#include <string>
#include <vector>

#include "corrections/Word.h"

class KalConstraint;
class KalRule;
class KalRuleCollection;

namespace refinementsteps {

// Word `pos` (1-based) of `words`; a word with empty text and no alignments
// when the position lies outside the list, as positions from logs may.
const Word& WordAt(const std::vector<Word>& words, int pos);

// Byte-wise lower-casing with the C library.
std::string StringToLower(std::string text);

// The rule text on standard output; nothing for null.
void PrintRule(const KalRule* rule);
// The one-line text of a constraint on standard output, without line end.
void PrintConstraint(const KalConstraint* constraint);

// Whether `pos` names a target constituent of `rule` (1 .. count) or, when
// `allowOwnNode`, the rule's own node 0.
bool IsTargetPosition(const KalRule* rule, int pos, bool allowOwnNode = false);

// Writes the lexicon or the grammar of `collection` to `fileName`, whole or
// not at all: the text goes to a file beside it, which then replaces it.
// False, after a line on the error stream, when that fails.
bool WriteRuleFile(const KalRuleCollection& collection, const std::string& fileName,
                   bool lexicon);

// The report of an engine test with the usual banners: success for 2 and 1,
// `failureText` inside the failure banners for 0. Nothing for other values
// (no test was made).
void ReportTestResult(int check, const char* failureText);

}  // namespace refinementsteps
