// transfer/lattice/LatticeArc.h
#pragma once

#include <string>

// One arc of a lattice held in memory: in a beam of `rangeBeams` or in the
// decoder's `LatticeArcs`, whichever holds it owns it. An arc is one
// translation of the source words start to end - 1.
struct LatticeArc {
  int start = 0;          // first word index of the translated constituent
  int end = 0;            // one past its last word index
  int wordcount = 0;      // source words covered
  int unkcount = 0;       // of which unknown words
  int grammarcount = 0;   // of which translated through grammar rules
  int lexcount = 0;       // of which translated by a lexical rule alone
  int compoundcount = 0;  // of which part of compound entries
  double score = 0;       // language-model score of the translation
  double probscore = 0;   // the same value; beams are ordered by it
  double rulescore = 0;
  std::string src;     // the source text
  std::string tgt;     // the translation
  std::string trace;   // the trace text `showtrace` selects
  std::string groups;  // filled by the lattice producer
};
