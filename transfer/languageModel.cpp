// transfer/languageModel.cpp
// Scoring and ordering of target text by an n-gram language model.
#include "transfer/transfer.h"

// No model can be loaded yet: every text scores the same, so orderings keep
// the order they were given.
double TransferEngine::stringProb(const std::string&) { return 0.0; }

void TransferEngine::sortByProb(std::vector<std::string>&, std::vector<std::string>&,
                                const std::string&) {}
