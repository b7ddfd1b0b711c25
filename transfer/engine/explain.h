// transfer/engine/explain.h
#pragma once

#include <string>

class TransferEngine;

// Why the engine translates a sentence as it does (the `whytrans` command).
// For each complete translation: its derivation as an indented tree of rule
// IDs with the file and line where each rule is written, and the leaves with
// their lexical entries. Without a complete translation: the first place
// where the search stopped (a parse, transfer or generation equation that
// fails with the two values that clash, a rule on the fail list or kept out
// by a one-time filter, a target leaf without a word), after the words that
// were looked up as unknown and how. The sentence is translated under the
// engine's settings, without its debug output, and the engine is left as it
// was: rules, lexicon index, chart, records and settings.
std::string explainTranslation(TransferEngine& engine, const std::string& sentence);
