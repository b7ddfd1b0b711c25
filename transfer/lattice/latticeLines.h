// transfer/lattice/latticeLines.h
// Lattice output of one translation, shared by the lexical stage and the
// lexical-only translation. Internal to the engine's sources.
#pragma once

#include <string>

#include "transfer/lattice/LatticeArc.h"

class TransferEngine;

// One translation as the lattice output needs it. `arc` carries the counts
// and scores a language-model beam arc receives; its src, tgt and trace are
// the texts of the line, unquoted and unescaped.
struct LatticeTranslation {
  LatticeArc arc;
  std::string scorepart;  // written between the translation and the source
};

// Puts a backslash before every double quote.
std::string escapeQuotes(const std::string& text);

// Writes the lattice line of `t` to the engine's lattice output, or, with a
// language-model beam, puts an arc into the beam of its span. With
// `latticedups` off a span and translation met before gives nothing. Returns
// whether the translation counts (was not such a duplicate).
bool emitLatticeTranslation(TransferEngine& engine, const LatticeTranslation& t);

// The lines of a lattice run's input file that hold a sentence: not empty
// and not beginning with ";".
bool isLatticeSentenceLine(const std::string& line);

// Runs the transfer in lattice mode from every chart constituent that lies
// within the sentence, is not longer than the length limit (`lengthlimit`,
// or 8 under `uselimits`) and is no literal. Returns the number of arcs
// produced. `sentence` is the number shown in the attempt trace.
int translateChartForLattice(TransferEngine& engine, int sentence);

// The line of an arc of a language-model beam:
// (start last "tgt" score "src" "trace")
std::string beamArcLine(const LatticeArc& arc);
