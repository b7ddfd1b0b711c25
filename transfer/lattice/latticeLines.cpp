// transfer/lattice/latticeLines.cpp
// Lattice lines and language-model beams of the translations the transfer
// produces in lattice mode, and the ranked insertion into a beam.
#include "transfer/lattice/latticeLines.h"

#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "transfer/engine/TransferEngine.h"

std::string escapeQuotes(const std::string& text) {
  std::string out;
  // The result is never shorter than the input, so its size is a lower bound for the reservation.
  out.reserve(text.size());
  for (char c : text) {
    if (c == '"') out += '\\';
    out += c;
  }
  return out;
}

bool emitLatticeTranslation(TransferEngine& e, const LatticeTranslation& t) {
  const LatticeArc& a = t.arc;
  // The span names the first and the last word position: an arc from 2 to 5 gives "2 4". It keys
  // both the duplicate set and the beam.
  const std::string span = std::to_string(a.start) + " " + std::to_string(a.end - 1);
  std::string text = span + " \"" + a.tgt + "\"";
  // insert() reports false for a span and target already in chunkset, so only the first such
  // translation goes on.
  if (!e.latticedups && !e.chunkset.insert(text).second) return false;

  const bool beam = e.latticebeam != 0 && e.uselm;
  if (beam) {
    if (e.transferdebug && e.enginedebug) std::cout << "Creating arc" << std::endl;
    std::vector<std::unique_ptr<LatticeArc>>& arcs = e.rangeBeams[span];
    std::size_t pos = 0;
    while (pos < arcs.size() && pos < e.latticebeam && !(arcs[pos]->probscore < a.probscore)) ++pos;
    // pos stops at the first arc scored lower, so ties keep their place ahead. With a beam of 2
    // holding 5 and 3, a score of 4 lands at 1 and the 3 is dropped.
    if (pos < e.latticebeam) {
      arcs.insert(arcs.begin() + static_cast<std::ptrdiff_t>(pos), std::make_unique<LatticeArc>(a));
      if (arcs.size() > e.latticebeam) arcs.pop_back();
    }
    // The translation counts even when the beam was full and it was left out.
    return true;
  }

  text += t.scorepart + "\"" + a.src + "\"";
  if (e.showtrace >= 1 && e.showtrace <= 4) text += " \"" + a.trace + "\"";
  const std::string line = "(" + text + ")\n";
  if (e.transferdebug && e.enginedebug) std::cout << "Writing arc " << line;
  // Without an open lattice output the line is only built and traced.
  if (e.latticeout) *e.latticeout << line;
  if (e.transferdebug && e.enginedebug) std::cout << "Wrote arc" << std::endl;
  return true;
}

void TransferEngine::insertRankLex(double score, const std::string& text, const std::string& combo,
                                   std::vector<double>& scores, std::vector<std::string>& strings,
                                   std::vector<std::string>& combos) {
  std::size_t pos = 0;
  while (pos < scores.size() && pos < latticebeam && !(scores[pos] < score)) ++pos;
  // The three vectors stay parallel and in falling score order, with ties kept ahead as in the
  // beam of emitLatticeTranslation.
  if (pos < latticebeam) {
    const auto at = static_cast<std::ptrdiff_t>(pos);
    scores.insert(scores.begin() + at, score);
    combos.insert(combos.begin() + at, combo);
    strings.insert(strings.begin() + at, text);
  }
  if (scores.size() > latticebeam) {
    scores.pop_back();
    combos.pop_back();
    strings.pop_back();
  }
}

void TransferEngine::insertRank(double score, const std::string& text, std::vector<double>& scores,
                                std::vector<std::string>& texts) {
  std::size_t pos = 0;
  while (pos < scores.size() && pos < latticebeam && !(scores[pos] < score)) ++pos;
  if (pos < latticebeam) {
    const auto at = static_cast<std::ptrdiff_t>(pos);
    scores.insert(scores.begin() + at, score);
    texts.insert(texts.begin() + at, text);
  }
  if (scores.size() > latticebeam) {
    scores.pop_back();
    texts.pop_back();
  }
}
