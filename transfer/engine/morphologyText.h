// transfer/engine/morphologyText.h
// Reading the replies of the morphology servers: the text is cut to a
// bounded number of structures, and words and feature names follow the
// engine's case policy, so that analyses compare with the rules and the
// sentence words under every policy.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "kernel/fStruc.h"

class TransferEngine;

namespace morphology {

// At most this many structures are taken from one reply.
constexpr std::size_t kMaxAnalyses = 1000;

// Cuts `text` after its `limit`-th top-level structure; returns how many
// structures the whole text begins (counted up to the first one beyond the
// limit: limit + 1 means the text was cut).
std::size_t cutStructures(std::string& text, std::size_t limit);

// The structures of a reply text ("()" or nothing gives none), with every
// word and feature name under the engine's case policy; under the policy
// that leaves text unchanged they stay as the server wrote them.
std::vector<UKernel::FStruc> readReplyText(const TransferEngine& e, const std::string& text);

// The atomic value of one of the features the servers fill (lex, pos,
// trans, SPANSTART, SPANEND), in whichever case the server wrote its name.
bool atomOf(const TransferEngine& e, const UKernel::FStruc& fs, const std::string& feature,
            std::string& out);
// The value of such a feature; false when absent.
bool valueOf(const TransferEngine& e, const UKernel::FStruc& fs, const std::string& feature,
             UKernel::Value& out);

}  // namespace morphology
