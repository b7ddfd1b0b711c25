// transfer/fstext/FSText.h
// Reading feature-structure text: one or more parenthesised structures of
// (feature value) pairs, as rule files, morphology servers and the command
// language write them.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "kernel/fStruc.h"

// The structures of `text` in the order written; none for an empty text. Malformed text is reported
// on the error stream; the structures read completely before the fault (and
// those after a fault the reader recovered from) are returned. With `debug`
// the reader traces its steps on standard output.
std::vector<UKernel::FStruc> readFSText(const std::string& text, bool debug = false);

// The same, with every feature name and word put through `casemap` in place
// of the upper-casing (for text whose case should follow a case policy).
std::vector<UKernel::FStruc> readFSText(const std::string& text, bool debug,
                                        const std::function<std::string(const std::string&)>& casemap);
