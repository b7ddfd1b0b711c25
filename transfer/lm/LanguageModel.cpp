// transfer/lm/LanguageModel.cpp
// The n-gram model of up to three words, looked up block by block in the
// mapped model file through an index, and the back-off score of a text.
#include "transfer/lm/LanguageModel.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <limits>
#include <string>
#include <vector>

struct LanguageModel::Mapping {
  const char* data = nullptr;
  std::size_t size = 0;
  Mapping() = default;
  Mapping(const Mapping&) = delete;
  Mapping& operator=(const Mapping&) = delete;
  ~Mapping() {
    if (size > 0) munmap(const_cast<char*>(data), size);
  }
  // False when the file cannot be opened or mapped; an empty file maps to
  // no bytes.
  bool open(const std::string& name) {
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (ok && st.st_size > 0) {
      void* p = mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
      if (p == MAP_FAILED) {
        ok = false;
      } else {
        data = static_cast<const char*>(p);
        size = static_cast<std::size_t>(st.st_size);
        // Queries jump from block to block: reading ahead only fills memory.
        madvise(p, size, MADV_RANDOM);
      }
    }
    ::close(fd);
    return ok;
  }
  std::string_view view() const { return {data, size}; }
};

namespace {

constexpr float kUnknownScore = -10.0f;

// The word a block of the model is indexed by, and the block's order: the
// word itself for a unigram, the first word of a bigram, the middle of a
// trigram (everything between the first and the last blank).
void indexWordOf(std::string_view ngram, std::string_view& word, int& order) {
  const std::size_t first = ngram.find(' ');
  if (first == std::string_view::npos) {
    word = ngram;
    order = 0;
    return;
  }
  const std::size_t last = ngram.rfind(' ');
  if (first == last) {
    word = ngram.substr(0, first);
    order = 1;
    return;
  }
  word = ngram.substr(first + 1, last - first - 1);
  order = 2;
}

// A whole decimal number; false for anything else. The text ends at its
// first NUL byte, as a C string would.
bool readFloat(std::string_view text, float& value) {
  char small[64];
  std::string large;
  const char* begin = small;
  if (text.size() < sizeof small) {
    std::memcpy(small, text.data(), text.size());
    small[text.size()] = '\0';
  } else {
    large.assign(text);
    begin = large.c_str();
  }
  char* end = nullptr;
  errno = 0;
  const float v = std::strtof(begin, &end);
  if (end == begin || errno != 0) return false;
  while (*end == ' ' || *end == '\r') ++end;
  if (*end != '\0') return false;
  value = v;
  return true;
}

// One model line: probability, tab, n-gram, and optionally tab and back-off
// weight (0 when absent). False for a line of any other form.
bool splitModelLine(std::string_view line, float& prob, std::string_view& ngram, float& bow) {
  const std::size_t tab = line.find('\t');
  if (tab == std::string_view::npos || !readFloat(line.substr(0, tab), prob)) return false;
  const std::size_t tab2 = line.find('\t', tab + 1);
  bow = 0;
  if (tab2 == std::string_view::npos) {
    ngram = line.substr(tab + 1);
    if (!ngram.empty() && ngram.back() == '\r') ngram.remove_suffix(1);
  } else {
    ngram = line.substr(tab + 1, tab2 - tab - 1);
    if (!readFloat(line.substr(tab2 + 1), bow)) return false;
  }
  return !ngram.empty();
}

// The n-gram of a line already known to be a model line.
std::string_view ngramOfLine(std::string_view line) {
  const std::size_t tab = line.find('\t');
  const std::size_t tab2 = line.find('\t', tab + 1);
  std::string_view ngram = line.substr(tab + 1, tab2 == std::string_view::npos ? tab2 : tab2 - tab - 1);
  if (tab2 == std::string_view::npos && !ngram.empty() && ngram.back() == '\r')
    ngram.remove_suffix(1);
  return ngram;
}

std::uint32_t hashOf(std::string_view text) {
  std::uint32_t h = 2166136261u;
  for (char c : text) {
    h ^= static_cast<unsigned char>(c);
    h *= 16777619u;
  }
  return h;
}

// The line that starts at `at`, without its line end, and where the next
// one starts.
std::string_view lineAt(std::string_view data, std::size_t at, std::size_t limit, std::size_t& next) {
  const void* nl = std::memchr(data.data() + at, '\n', limit - at);
  const std::size_t end = nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - data.data()) : limit;
  next = nl ? end + 1 : limit;
  return data.substr(at, end - at);
}

// The words of a text, split at the white space of the classic locale
// (blank, tab, line end, vertical tab, form feed, carriage return).
std::vector<std::string> splitWords(const std::string& text) {
  const auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  std::vector<std::string> words;
  std::size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && space(text[at])) ++at;
    const std::size_t from = at;
    while (at < text.size() && !space(text[at])) ++at;
    if (at > from) words.emplace_back(text, from, at - from);
  }
  return words;
}

}  // namespace

LanguageModel::LanguageModel() = default;
LanguageModel::~LanguageModel() = default;

bool LanguageModel::load(const std::string& lmindex, const std::string& lmfilename) {
  std::ifstream index(lmindex);
  if (!index) {
    std::cerr << "Cannot open LM Index file " << lmindex << std::endl;
    return false;
  }
  std::string text;
  std::vector<WordOffsets::Entry> added;
  for (std::string line; std::getline(index, line);) {
    const std::size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    WordOffsets::Entry e;
    const char* p = line.c_str() + tab + 1;
    // At most three offsets; a malformed one ends the list, so the blocks
    // after it count as absent rather than being read from a wrong place.
    while (e.offsets.count < 3) {
      char* end = nullptr;
      errno = 0;
      const long long v = std::strtoll(p, &end, 10);
      if (end == p || errno != 0 || v < 0) break;
      e.offsets.at[e.offsets.count++] = v;
      p = end;
    }
    const std::string word = upcase(line.substr(0, tab));
    e.from = static_cast<std::uint32_t>(text.size());
    e.length = static_cast<std::uint32_t>(word.size());
    text += word;
    added.push_back(e);
  }
  lmpos.merge(added, text);
  std::cout << " LM Type count: " << lmpos.size() << std::endl;
  auto mapping = std::make_unique<Mapping>();
  if (!mapping->open(lmfilename)) {
    current_ = -1;
    std::cerr << "Cannot open LM file " << lmfilename << std::endl;
    return false;
  }
  maps_.push_back(std::move(mapping));
  current_ = static_cast<int>(maps_.size() - 1);
  return true;
}

// Walks the block from `offset` to the first line that is not a model line
// or whose index word is not `word`, and decides how it is searched.
void LanguageModel::walkBlock(Block& block, const std::string& word, long long offset) {
  block.file = static_cast<std::uint32_t>(current_);
  const std::string_view data = maps_[static_cast<std::size_t>(current_)]->view();
  const std::size_t start = static_cast<std::size_t>(std::min<unsigned long long>(
      static_cast<unsigned long long>(offset), data.size()));
  std::size_t at = start;
  bool bisect = true;
  std::string_view previous;
  std::string upper;
  while (at < data.size()) {
    // Line offsets are kept in 32 bits: a block ends after 4 GB.
    if (at - start > std::numeric_limits<std::uint32_t>::max()) break;
    std::size_t next = 0;
    const std::string_view line = lineAt(data, at, data.size(), next);
    float prob = 0, bow = 0;
    std::string_view ngram;
    if (!splitModelLine(line, prob, ngram, bow)) break;
    const bool upcase_ = upcased(ngram);
    std::string_view key = ngram;
    if (!upcase_) {
      upper = upcase(std::string(ngram));
      key = upper;
    }
    std::string_view lineWord;
    int lineOrder = 0;
    indexWordOf(key, lineWord, lineOrder);
    if (lineWord != word) break;
    if (bisect && (!upcase_ || (!previous.empty() && !(previous < key)))) bisect = false;
    previous = upcase_ ? ngram : std::string_view();
    block.lines.emplace_back(hashOf(key), static_cast<std::uint32_t>(at - start));
    at = next;
  }
  block.begin = start;
  block.end = at;
  block.bisect = bisect;
  if (bisect) {
    block.lines.clear();
    block.lines.shrink_to_fit();
  } else {
    std::stable_sort(block.lines.begin(), block.lines.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
  }
}

// The line of `ngram` (upper case) in the block: under bisection the one
// line that holds it, otherwise the last of the lines that hold it.
bool LanguageModel::findLine(const Block& block, const std::string& ngram,
                             std::string_view& found) const {
  const std::string_view data = maps_[block.file]->view();
  const std::size_t limit = static_cast<std::size_t>(block.end);
  if (block.bisect) {
    std::size_t lo = static_cast<std::size_t>(block.begin), hi = limit;
    while (lo < hi) {
      std::size_t at = lo + (hi - lo) / 2;
      while (at > lo && data[at - 1] != '\n') --at;
      std::size_t next = 0;
      const std::string_view line = lineAt(data, at, limit, next);
      const int cmp = ngramOfLine(line).compare(ngram);
      if (cmp == 0) {
        found = line;
        return true;
      }
      if (cmp < 0)
        lo = next;
      else
        hi = at;
    }
    return false;
  }
  const std::uint32_t h = hashOf(ngram);
  auto it = std::lower_bound(block.lines.begin(), block.lines.end(), h,
                             [](const auto& e, std::uint32_t v) { return e.first < v; });
  bool any = false;
  for (; it != block.lines.end() && it->first == h; ++it) {
    std::size_t next = 0;
    const std::string_view line =
        lineAt(data, static_cast<std::size_t>(block.begin) + it->second, limit, next);
    const std::string_view lineNgram = ngramOfLine(line);
    if (upcased(lineNgram) ? lineNgram == ngram : upcase(std::string(lineNgram)) == ngram) {
      found = line;
      any = true;
    }
  }
  return any;
}

bool LanguageModel::ngramProb(const std::string& query, float& prob, float& bow, bool debugging) {
  prob = 0;
  bow = 0;
  const std::string ngram = upcase(query);
  std::string_view word;
  int order = 0;
  indexWordOf(ngram, word, order);
  std::string key;
  key.reserve(word.size() + 2);
  key.append(word).append(1, ' ').append(1, static_cast<char>('0' + order));
  auto block = lmloaded.find(key);
  bool walked = false;
  if (block == lmloaded.end()) {
    // Whatever happens below, this block is never looked for again.
    Block b;
    const WordOffsets::Offsets* pos = lmpos.find(word);
    if (pos && pos->size() >= static_cast<std::size_t>(order) + 1 && current_ >= 0) {
      walkBlock(b, std::string(word), (*pos)[static_cast<std::size_t>(order)]);
      walked = true;
    }
    block = lmloaded.emplace(std::move(key), std::move(b)).first;
  }
  std::string_view line;
  const bool found = block->second.begin < block->second.end && findLine(block->second, ngram, line);
  if (found) {
    std::string_view lineNgram;
    splitModelLine(line, prob, lineNgram, bow);
  }
  if (debugging && (found || walked)) std::cout << ngram << '\t' << prob << '\t' << bow << std::endl;
  return found;
}

float LanguageModel::stringProb(const std::string& text, bool logdomain, bool debugging) {
  const std::vector<std::string> w = splitWords(text);
  // A text without words scores as badly as an unknown word; dividing by
  // its zero words would give no number at all.
  if (w.empty()) return logdomain ? 0.0f : kUnknownScore;
  float total = 0;
  float prob = 0, bow = 0, p2 = 0, b2 = 0;
  for (std::size_t i = 0; i < w.size(); ++i) {
    float score = kUnknownScore;
    if (i == 0) {
      if (ngramProb(w[0], prob, bow, debugging)) score = prob;
    } else if (i == 1) {
      if (ngramProb(w[0] + " " + w[1], prob, bow, debugging)) {
        score = prob;
      } else if (ngramProb(w[1], prob, bow, debugging)) {
        score = prob;
        if (ngramProb(w[0], p2, b2, debugging)) score += b2;
      }
    } else {
      if (ngramProb(w[i - 2] + " " + w[i - 1] + " " + w[i], prob, bow, debugging)) {
        score = prob;
      } else if (ngramProb(w[i - 1] + " " + w[i], prob, bow, debugging)) {
        score = prob;
        if (ngramProb(w[i - 2] + " " + w[i - 1], p2, b2, debugging)) score += b2;
      } else if (ngramProb(w[i], prob, bow, debugging)) {
        score = prob;
        if (ngramProb(w[i - 1], p2, b2, debugging)) score += b2;
      }
    }
    total += score;
  }
  return logdomain ? total : total / static_cast<float>(w.size());
}

std::string LanguageModel::upcase(const std::string& text) const {
  if (upper) return upper(text);
  std::string out = text;
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// Whether upper-casing leaves the n-gram as it is. ASCII without small
// letters is kept by any upper-casing; other bytes depend on the owner's.
bool LanguageModel::upcased(std::string_view ngram) const {
  bool ascii = true;
  for (char c : ngram) {
    if (c >= 'a' && c <= 'z') return false;
    if (static_cast<unsigned char>(c) >= 0x80) ascii = false;
  }
  if (ascii) return true;
  const std::string text(ngram);
  return upcase(text) == text;
}

const LanguageModel::WordOffsets::Offsets* LanguageModel::WordOffsets::find(
    std::string_view word) const {
  const auto it = std::lower_bound(
      entries_.begin(), entries_.end(), word,
      [this](const Entry& e, std::string_view w) { return wordOf(e, words_) < w; });
  return it != entries_.end() && wordOf(*it, words_) == word ? &it->offsets : nullptr;
}

void LanguageModel::WordOffsets::set(std::string_view word, std::initializer_list<long long> offsets) {
  std::vector<Entry> added(1);
  for (long long o : offsets)
    if (added[0].offsets.count < 3) added[0].offsets.at[added[0].offsets.count++] = o;
  added[0].length = static_cast<std::uint32_t>(word.size());
  merge(added, std::string(word));
}

void LanguageModel::WordOffsets::merge(std::vector<Entry>& added, const std::string& text) {
  std::stable_sort(added.begin(), added.end(), [&](const Entry& a, const Entry& b) {
    return wordOf(a, text) < wordOf(b, text);
  });
  std::string words;
  std::vector<Entry> entries;
  entries.reserve(entries_.size() + added.size());
  const auto append = [&](const Entry& e, const std::string& from) {
    Entry copy = e;
    copy.from = static_cast<std::uint32_t>(words.size());
    words.append(wordOf(e, from));
    if (!entries.empty() && wordOf(entries.back(), words) == wordOf(copy, words)) {
      words.resize(copy.from);
      entries.back().offsets = e.offsets;
    } else {
      entries.push_back(copy);
    }
  };
  // Both lists are in word order; of equal words the added one comes last.
  std::size_t i = 0, j = 0;
  while (i < entries_.size() || j < added.size()) {
    if (j == added.size() ||
        (i < entries_.size() && wordOf(entries_[i], words_) <= wordOf(added[j], text)))
      append(entries_[i++], words_);
    else
      append(added[j++], text);
  }
  words.shrink_to_fit();
  entries.shrink_to_fit();
  words_ = std::move(words);
  entries_ = std::move(entries);
}
