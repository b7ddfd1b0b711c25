// transfer/lm/tools/lmImport.cpp
// lm-import MODEL.arpa[.gz] OUT.index OUT.lm: converts an ARPA model of up
// to three words per n-gram into the engine's index and model files.
#include <iostream>
#include <string>

#include "transfer/lm/ArpaImport.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: lm-import MODEL.arpa[.gz] OUT.index OUT.lm" << std::endl;
    return 2;
  }
  std::string error;
  ArpaImportCounts counts;
  if (!importArpa(argv[1], argv[2], argv[3], std::cerr, error, &counts)) {
    std::cerr << "lm-import: " << error << std::endl;
    return 1;
  }
  std::cerr << "lm-import: " << counts.ngrams[0] << " unigrams, " << counts.ngrams[1]
            << " bigrams, " << counts.ngrams[2] << " trigrams" << std::endl;
  return 0;
}
