// transfer/lm/ArpaImport.cpp
#include "transfer/lm/ArpaImport.h"

#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Reads lines from a plain or gzip-compressed file.
class LineReader {
 public:
  // gzopen also reads a file that is not gzip-compressed as it stands, so one reader serves both.
  // The buffer is raised to 128 KiB.
  explicit LineReader(const std::string& name) : in_(gzopen(name.c_str(), "rb")) {
    if (in_) gzbuffer(in_, 1 << 17);
  }
  ~LineReader() {
    if (in_) gzclose(in_);
  }
  // Copies are barred because the destructor closes the handle.
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;
  bool isOpen() const { return in_ != nullptr; }
  // False at the end of the input or on a read error (see failed()).
  bool next(std::string& line) {
    // A line is gathered from as many reads of up to 8191 bytes as it needs, until one ends in a
    // line end or the input ends.
    line.clear();
    nul_ = false;
    char buffer[8192];
    for (;;) {
      if (!gzgets(in_, buffer, sizeof buffer)) {
        int code = 0;
        gzerror(in_, &code);
        // Only codes other than Z_OK and Z_BUF_ERROR count as a read failure. What was read so far
        // is still returned as a last line.
        if (code != Z_OK && code != Z_BUF_ERROR) failed_ = true;
        if (line.empty()) return false;
        break;
      }
      const std::size_t n = std::strlen(buffer);
      // Fewer bytes than asked for, no line end and no end of input: the
      // line holds a NUL byte, which ends what gzgets gives as text.
      if (n == 0 || (buffer[n - 1] != '\n' && n + 1 < sizeof buffer && !gzeof(in_)))
        nul_ = true;
      line.append(buffer, n);
      if (!line.empty() && line.back() == '\n') break;
    }
    // A last line without a line end is returned but marked incomplete, which read() uses to name
    // a model cut off mid-line. Trailing CR and LF are then stripped.
    complete_ = !line.empty() && line.back() == '\n';
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    ++number_;
    return true;
  }
  long number() const { return number_; }
  // Whether the last line read ended with a line end.
  bool complete() const { return complete_; }
  // Whether the last line read held a NUL byte (its text is then cut short).
  bool hadNul() const { return nul_; }
  bool failed() const { return failed_; }
  std::string why() {
    int code = 0;
    const char* text = gzerror(in_, &code);
    return code == Z_ERRNO ? std::string(std::strerror(errno)) : std::string(text ? text : "");
  }

 private:
  gzFile in_;
  long number_ = 0;
  bool failed_ = false;
  bool complete_ = false;
  bool nul_ = false;
};

// Fields are runs of characters other than blank and tab. Runs of separators give no empty fields,
// so " -1.5  A " yields two fields.
std::vector<std::string_view> fieldsOf(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    const std::size_t from = at;
    while (at < line.size() && line[at] != ' ' && line[at] != '\t') ++at;
    if (at > from) fields.push_back(line.substr(from, at - from));
  }
  return fields;
}

// The whole text must be a number: "3x" and "" fail, and so does a value for which strtod reports
// ERANGE.
bool isNumber(std::string_view text, double* value = nullptr) {
  const std::string s(text);
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(s.c_str(), &end);
  if (end == s.c_str() || *end != '\0' || errno == ERANGE) return false;
  if (value) *value = v;
  return true;
}

// One n-gram read: its output line lies in the arena.
struct Entry {
  std::uint64_t at;        // start of "prob<TAB>NGRAM[<TAB>bow]" in the arena
  std::uint32_t length;    // of the whole line, without its line end
  std::uint32_t keyFrom;   // the n-gram within the line
  std::uint32_t keyLength;
  std::uint32_t middle;    // for a trigram: the middle word within the key
  std::uint32_t middleLength;
  long line;               // in the input
  double prob;
};

// read() fills the arena and the per-order entry lists, then sorts and merges them. write() is
// called after it and turns them into the model and index files. Entries point into arena_ by
// offset, so the arena's growth during reading leaves them valid.
class Importer {
 public:
  Importer(std::string name, std::ostream& notes,
           const std::function<std::string(const std::string&)>& upper)
      : name_(std::move(name)), notes_(notes), upper_(upper) {}

  bool read(std::string& error);
  bool write(const std::string& indexFile, const std::string& modelFile, std::string& error);
  ArpaImportCounts counts;

 private:
  std::string_view text(std::uint64_t at, std::uint32_t length) const {
    return std::string_view(arena_).substr(at, length);
  }
  std::string_view key(const Entry& e) const { return text(e.at + e.keyFrom, e.keyLength); }
  std::string_view middle(const Entry& e) const { return text(e.at + e.keyFrom + e.middle, e.middleLength); }
  // The caller's function is used when given. Otherwise each byte is upper-cased with toupper.
  std::string upcase(std::string_view word) const {
    if (upper_) return upper_(std::string(word));
    std::string out(word);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
  }
  bool fail(std::string& error, long line, const std::string& what) const {
    error = name_ + ":" + std::to_string(line) + ": " + what;
    return false;
  }
  void sortAndMerge(int order);

  std::string name_;
  std::ostream& notes_;
  // This is a reference, so the function passed in must outlive the importer, as it does inside
  // importArpa.
  const std::function<std::string(const std::string&)>& upper_;
  std::string arena_;
  std::vector<Entry> grams_[3];
  // Only this many merges are noted one by one; counts.merged keeps counting past it.
  static constexpr long kMergesShown = 20;
};

bool Importer::read(std::string& error) {
  LineReader in(name_);
  if (!in.isOpen()) {
    error = "cannot open " + name_;
    return false;
  }
  enum { kPreamble, kHeader, kSection, kEnd } state = kPreamble;
  long announced[4] = {0, 0, 0, 0};
  bool declared[4] = {false, false, false, false};
  int order = 0;
  long sectionLine = 0;
  // With no section open yet (order 0) there is nothing to check. Otherwise the entries gathered
  // for the open section must equal its announced count.
  const auto checkCount = [&](long line) {
    if (order == 0) return true;
    const long got = static_cast<long>(grams_[order - 1].size());
    if (got == announced[order]) return true;
    return fail(error, line, "the \\" + std::to_string(order) + "-grams: section holds " +
                                 std::to_string(got) + " n-grams where \\data\\ announced " +
                                 std::to_string(announced[order]) + " (section from line " +
                                 std::to_string(sectionLine) + ")");
  };
  std::string line;
  while (state != kEnd && in.next(line)) {
    const long number = in.number();
    if (in.hadNul()) return fail(error, number, "the line holds a NUL byte");
    const std::vector<std::string_view> f = fieldsOf(line);
    if (state == kPreamble) {
      if (f.size() == 1 && f[0] == "\\data\\") state = kHeader;
      continue;
    }
    if (f.empty()) continue;
    if (f[0] == "\\end\\" && f.size() == 1) {
      if (state == kHeader) return fail(error, number, "\\end\\ before any n-gram section");
      if (!checkCount(number)) return false;
      // A later order announced with a count of 0 may have no section; any positive count needs
      // one.
      for (int n = order + 1; n <= 3; ++n)
        if (declared[n] && announced[n] > 0)
          return fail(error, number, "no \\" + std::to_string(n) + "-grams: section, announced in \\data\\");
      state = kEnd;
      continue;
    }
    // A header such as \2-grams: is nine characters with its digit second. \10-grams: fails this
    // test, since its text from the third character is "0-grams:".
    if (f[0].size() > 8 && f[0][0] == '\\' && f[0].substr(2) == "-grams:" && f.size() == 1) {
      const int n = f[0][1] - '0';
      if (n < 1 || n > 9) return fail(error, number, "unknown section " + std::string(f[0]));
      if (n > 3)
        return fail(error, number, "n-grams of " + std::to_string(n) +
                                       " words: only models of up to three words can be imported");
      // Sections must come as 1, 2, 3 with none skipped, and each must have been announced. The
      // count of the section being closed is checked before the new one opens.
      if (n != order + 1) return fail(error, number, "section " + std::string(f[0]) + " out of order");
      if (!declared[n]) return fail(error, number, "section " + std::string(f[0]) + " not announced in \\data\\");
      if (!checkCount(number)) return false;
      order = n;
      sectionLine = number;
      state = kSection;
      continue;
    }
    if (state == kHeader) {
      // "ngram N=COUNT", with blanks allowed around the "=".
      std::string joined;
      // The fields after "ngram" are joined, so "ngram 2 = 1500" becomes "2=1500", giving N 2 and
      // a count of 1500.
      for (std::size_t i = 1; i < f.size(); ++i) joined += f[i];
      const std::size_t eq = joined.find('=');
      double n = 0, c = 0;
      // N must be a whole number from 1 to 9, and the count a whole number not below 0.
      if (f[0] != "ngram" || eq == std::string::npos || !isNumber(joined.substr(0, eq), &n) ||
          !isNumber(joined.substr(eq + 1), &c) || n < 1 || n > 9 || c < 0 ||
          n != static_cast<int>(n) || c != static_cast<long>(c))
        return fail(error, number, "expected \"ngram N=COUNT\" in \\data\\, found \"" + line + "\"");
      if (n > 3)
        return fail(error, number, "n-grams of " + std::to_string(static_cast<int>(n)) +
                                       " words: only models of up to three words can be imported");
      announced[static_cast<int>(n)] = static_cast<long>(c);
      declared[static_cast<int>(n)] = true;
      continue;
    }
    // An n-gram line: probability, the words, and an optional back-off weight.
    double prob = 0;
    // A line without a line end changes only the message, which then names a cut-off model.
    const bool cutOff = !in.complete();
    // An n-gram of order n has n+1 or n+2 fields, for bigrams "-1.2 A B" or "-1.2 A B -0.3". The
    // optional last field must be a number too.
    if ((f.size() != static_cast<std::size_t>(order) + 1 &&
         f.size() != static_cast<std::size_t>(order) + 2) ||
        !isNumber(f[0], &prob) || (f.size() == static_cast<std::size_t>(order) + 2 && !isNumber(f.back())))
      return fail(error, number, cutOff ? "the model is cut off in the middle of this line" :
                                 "expected a probability, " + std::to_string(order) +
                                     (order == 1 ? " word" : " words") +
                                     " and an optional back-off weight, found \"" + line + "\"");
    // The stored line is the probability as written, a tab, the upper-cased words joined by
    // blanks, and a tab and the back-off weight when present. With the default upcase, "-1.2 a b
    // -0.3" becomes "-1.2\tA B\t-0.3", with keyFrom 5 and keyLength 3.
    Entry e{};
    e.at = arena_.size();
    e.line = number;
    e.prob = prob;
    arena_.append(f[0]).append(1, '\t');
    e.keyFrom = static_cast<std::uint32_t>(arena_.size() - e.at);
    for (int w = 1; w <= order; ++w) {
      if (w > 1) arena_ += ' ';
      // For a trigram the middle word's offset is taken relative to the key, before the word is
      // appended.
      if (w == 2 && order == 3) e.middle = static_cast<std::uint32_t>(arena_.size() - e.at - e.keyFrom);
      const std::string word = upcase(f[static_cast<std::size_t>(w)]);
      if (w == 2 && order == 3) e.middleLength = static_cast<std::uint32_t>(word.size());
      arena_ += word;
    }
    e.keyLength = static_cast<std::uint32_t>(arena_.size() - e.at - e.keyFrom);
    if (f.size() == static_cast<std::size_t>(order) + 2) arena_.append(1, '\t').append(f.back());
    e.length = static_cast<std::uint32_t>(arena_.size() - e.at);
    grams_[order - 1].push_back(e);
  }
  // A read failure outweighs the state reached, since it may have ended reading early.
  if (in.failed()) {
    error = "cannot read " + name_ + ": " + in.why();
    return false;
  }
  if (state == kPreamble) {
    error = name_ + ": no \\data\\ section";
    return false;
  }
  if (state != kEnd) return fail(error, in.number(), "the model ends before \\end\\");
  if (grams_[0].empty()) return fail(error, in.number(), "no unigrams");
  // The announced counts were checked before equal upper-case n-grams are folded here.
  for (int n = 0; n < 3; ++n) sortAndMerge(n);
  return true;
}

// Orders the n-grams of one order as their blocks are written (trigrams by
// their middle word first) and folds equal n-grams into one.
void Importer::sortAndMerge(int order) {
  // The sort is stable, so among equal keys the earlier line comes first and wins a tie in
  // probability.
  std::vector<Entry>& grams = grams_[order];
  std::stable_sort(grams.begin(), grams.end(), [&](const Entry& a, const Entry& b) {
    // Grouping trigrams by middle word lets write() give each middle word one contiguous block.
    if (order == 2) {
      const int m = middle(a).compare(middle(b));
      if (m != 0) return m < 0;
    }
    return key(a) < key(b);
  });
  std::size_t kept = 0;
  for (std::size_t i = 0; i < grams.size(); ++i) {
    // Equal keys are adjacent after the sort. This also holds for trigrams, since equal keys share
    // their middle word.
    if (kept > 0 && key(grams[kept - 1]) == key(grams[i])) {
      Entry& first = grams[kept - 1];
      const Entry& other = grams[i];
      if (++counts.merged <= kMergesShown)
        notes_ << name_ << ":" << other.line << ": \"" << key(other) << "\" equals the n-gram of line "
               << first.line << " in upper case; merged, keeping line "
               << (other.prob > first.prob ? other.line : first.line) << std::endl;
      // The entry with the higher probability replaces the kept one whole, line number included.
      // On equal probability the first stays.
      if (other.prob > first.prob) first = other;
      continue;
    }
    grams[kept++] = grams[i];
  }
  grams.resize(kept);
}

bool Importer::write(const std::string& indexFile, const std::string& modelFile,
                     std::string& error) {
  // Every word of a longer n-gram must have a unigram, or its blocks could
  // not be indexed.
  std::map<std::string_view, std::uint64_t> unigram;
  // The map's keys are views into the arena, which no longer grows once reading has finished.
  for (const Entry& e : grams_[0]) unigram.emplace(key(e), 0);
  for (int order = 1; order < 3; ++order)
    for (const Entry& e : grams_[order]) {
      const std::string_view k = key(e);
      std::size_t from = 0;
      for (;;) {
        const std::size_t to = k.find(' ', from);
        const std::string_view word = k.substr(from, to == std::string_view::npos ? to : to - from);
        if (!unigram.count(word))
          return fail(error, e.line, "\"" + std::string(word) + "\" has no unigram");
        if (to == std::string_view::npos) break;
        from = to + 1;
      }
    }

  // Both files are written under temporary names carrying the process ID, and are renamed only
  // when both are complete.
  const std::string modelTemp = modelFile + ".part" + std::to_string(getpid());
  const std::string indexTemp = indexFile + ".part" + std::to_string(getpid());
  const auto cleanUp = [&](const std::string& what) {
    std::remove(modelTemp.c_str());
    std::remove(indexTemp.c_str());
    error = what;
    return false;
  };
  std::FILE* model = std::fopen(modelTemp.c_str(), "wb");
  if (!model) return cleanUp("cannot write " + modelTemp + ": " + std::strerror(errno));
  // offset is the byte position of the next line in the model file, counting its newline: after a
  // 10-byte line it advances by 11.
  std::uint64_t offset = 0;
  std::map<std::string_view, std::uint64_t> bigram, trigram;
  bool ok = true;
  for (int order = 0; order < 3 && ok; ++order) {
    std::string_view block;
    for (const Entry& e : grams_[order]) {
      const std::string_view k = key(e);
      // A bigram's block is keyed by its first word and a trigram's by its middle word. The sort
      // keeps each block's lines together.
      const std::string_view word = order == 0 ? k : order == 1 ? k.substr(0, k.find(' ')) : middle(e);
      if (order == 0) {
        unigram[word] = offset;
      } else if (block.data() == nullptr || word != block) {
        (order == 1 ? bigram : trigram).emplace(word, offset);
        // Only the first line of a run of lines with the same word sets the block's offset.
        block = word;
      }
      const std::string_view line = text(e.at, e.length);
      ok = ok && std::fwrite(line.data(), 1, line.size(), model) == line.size() &&
           std::fputc('\n', model) != EOF;
      offset += line.size() + 1;
      ++counts.ngrams[order];
    }
  }
  // fclose is checked too, since buffered data may fail to reach the file only then.
  ok = std::fclose(model) == 0 && ok;
  if (!ok) return cleanUp("cannot write " + modelTemp + ": " + std::strerror(errno));

  std::FILE* index = std::fopen(indexTemp.c_str(), "wb");
  if (!index) return cleanUp("cannot write " + indexTemp + ": " + std::strerror(errno));
  // Each index line is the word, a tab and its unigram offset, then optionally the bigram and
  // trigram block offsets, as in "A\t0 120 480". Lines come in the words' sorted order.
  for (const auto& [word, at] : unigram) {
    std::string line(word);
    line += '\t' + std::to_string(at);
    const auto b = bigram.find(word);
    const auto t = trigram.find(word);
    // A word with a trigram block but no bigram block points its bigram
    // offset at its unigram line, where no bigram is found.
    if (b != bigram.end() || t != trigram.end())
      line += ' ' + std::to_string(b != bigram.end() ? b->second : at);
    if (t != trigram.end()) line += ' ' + std::to_string(t->second);
    line += '\n';
    ok = ok && std::fwrite(line.data(), 1, line.size(), index) == line.size();
  }
  ok = std::fclose(index) == 0 && ok;
  if (!ok) return cleanUp("cannot write " + indexTemp + ": " + std::strerror(errno));
  // The model is renamed first. If the index rename then fails, the renamed model is removed as
  // well.
  if (std::rename(modelTemp.c_str(), modelFile.c_str()) != 0)
    return cleanUp("cannot write " + modelFile + ": " + std::strerror(errno));
  if (std::rename(indexTemp.c_str(), indexFile.c_str()) != 0) {
    const std::string why = std::strerror(errno);
    std::remove(modelFile.c_str());
    return cleanUp("cannot write " + indexFile + ": " + why);
  }
  return true;
}

}  // namespace

// write() runs only when read() succeeded, and error then holds the first problem found.
bool importArpa(const std::string& arpa, const std::string& indexFile,
                const std::string& modelFile, std::ostream& notes, std::string& error,
                ArpaImportCounts* counts,
                const std::function<std::string(const std::string&)>& upper) {
  Importer importer(arpa, notes, upper);
  const bool ok = importer.read(error) && importer.write(indexFile, modelFile, error);
  // Besides the single notes per merge, one total is written when any merge happened.
  if (ok && importer.counts.merged > 0)
    notes << arpa << ": " << importer.counts.merged
          << (importer.counts.merged == 1 ? " n-gram" : " n-grams")
          << " merged into another equal in upper case" << std::endl;
  // The counts are handed back even on failure.
  if (counts) *counts = importer.counts;
  return ok;
}
