// transfer/lm/ArpaImport.h
// Converts an n-gram model in the ARPA text format that language-model
// toolkits write (optionally gzip-compressed), of up to three words per
// n-gram, into the model and index files that LanguageModel reads.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>

struct ArpaImportCounts {
  long ngrams[3] = {0, 0, 0};  // unigrams, bigrams, trigrams written
  long merged = 0;             // n-grams folded into another by upper-casing
};

// Reads `arpa` and writes `modelFile` and `indexFile`. Words are upper-cased
// with `upper` (byte-wise in the C locale when unset). N-grams that become
// equal are merged into one that keeps the higher probability (the first of
// equals) with its back-off weight; each merge is reported on `notes`.
// The model file holds the unigrams, then the bigrams grouped by their first
// word, then the trigrams grouped by their middle word, each block in
// ascending byte order, one "prob<TAB>NGRAM[<TAB>bow]" line each; the index
// gives every word the byte offsets of its unigram, bigram and trigram
// blocks. On a malformed input `error` says where ("FILE:LINE: what") and
// false is returned; the outputs are written beside and renamed into place,
// so they appear whole or not at all.
bool importArpa(const std::string& arpa, const std::string& indexFile,
                const std::string& modelFile, std::ostream& notes, std::string& error,
                ArpaImportCounts* counts = nullptr,
                const std::function<std::string(const std::string&)>& upper = nullptr);
