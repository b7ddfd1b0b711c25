// transfer/engine/lexiconIndex.cpp
// The line-based lexicon file index, from which lexical entries are loaded
// when a word is first needed, and the context-score file.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "transfer/engine/TransferEngine.h"
#include "transfer/rulefile/RuleFileReader.h"

namespace {

bool getLine(std::istream& in, std::string& line) {
  if (!std::getline(in, line)) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

std::string_view trimmedView(std::string_view text) {
  const std::size_t b = text.find_first_not_of(" \t");
  if (b == std::string_view::npos) return {};
  const std::size_t e = text.find_last_not_of(" \t");
  return text.substr(b, e - b + 1);
}

// The ID of an ID line "{NAME,INDEX}" as the rule-file reader makes it: the
// name, a comma and the index read as a decimal integer (NP,007 is NP,7).
std::string idOfLine(std::string_view line) {
  const std::size_t close = line.find('}');
  const std::string_view inner =
      line.substr(1, close == std::string_view::npos ? close : close - 1);
  const std::size_t comma = inner.find(',');
  if (comma == std::string_view::npos) return std::string(trimmedView(inner));
  const std::string index(trimmedView(inner.substr(comma + 1)));
  long n = std::strtol(index.c_str(), nullptr, 10);
  if (n > INT_MAX) n = INT_MAX;
  if (n < INT_MIN) n = INT_MIN;
  std::string id(trimmedView(inner.substr(0, comma)));
  id += ',';
  id += std::to_string(n);
  return id;
}

// Category and head word of a header line such as
// N::N |: ["house"] -> ["casa"]. False when the line has neither.
bool readHeader(std::string_view header, std::string& category, std::string& head) {
  const std::size_t sep = header.find("::");
  const std::size_t open = header.find('[');
  if (sep == std::string_view::npos || open == std::string_view::npos) return false;
  category.assign(trimmedView(header.substr(0, sep)));
  std::size_t from = open + 1;
  if (from >= header.size() || header[from] != '"') {
    const std::size_t end = header.find_first_of(" ]", from);
    head.assign(
        header.substr(from, end == std::string_view::npos ? std::string_view::npos : end - from));
    return true;
  }
  // A quoted word is taken as the reader takes it: \" and \\ stand for the
  // character after the backslash, so a word with a double quote is found
  // under the same head word as its rule's source word.
  head.clear();
  for (std::size_t i = from + 1; i < header.size(); ++i) {
    char c = header[i];
    if (c == ' ' || c == '"' || c == ']') break;
    if (c == '\\' && i + 1 < header.size() && (header[i + 1] == '"' || header[i + 1] == '\\'))
      c = header[++i];
    head += c;
  }
  return true;
}

}  // namespace

int TransferEngine::loadLexiconFile(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  // A directory opens as a file on some systems, and reads as nothing.
  std::error_code ignored;
  if (!in || std::filesystem::is_directory(file, ignored)) {
    std::cerr << "Unable to open " << file << "." << std::endl;
    return 0;
  }
  const std::string text = readStreamText(in);
  const char* const textEnd = text.data() + text.size();
  const char* cursor = text.data();
  // The next line without its line end (LF, or CR LF); false at the end.
  auto nextLine = [&](std::string_view& line) {
    if (cursor == textEnd) return false;
    const void* found = std::memchr(cursor, '\n', static_cast<std::size_t>(textEnd - cursor));
    const char* stop = found ? static_cast<const char*>(found) : textEnd;
    line = std::string_view(cursor, static_cast<std::size_t>(stop - cursor));
    cursor = found ? stop + 1 : textEnd;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return true;
  };
  // Where the next "|:" of the text lies: a line holds one when that place
  // falls inside it. Searched once past each, not once per line.
  const std::string_view whole(text);
  std::size_t nextBar = whole.find("|:");
  auto holdsBar = [&](std::string_view line) {
    const std::size_t from = static_cast<std::size_t>(line.data() - text.data());
    if (nextBar != std::string_view::npos && nextBar < from) nextBar = whole.find("|:", from);
    return nextBar != std::string_view::npos && nextBar + 2 <= from + line.size();
  };
  const bool changesCase = normalizecase == 1 || normalizecase == 2;
  auto caseIn = [&](std::string& s) {
    if (changesCase) s = applyCase(s);
  };

  // Lexicon files list their entries by category, each block in the order
  // of its head words: a new head word usually goes right after the last
  // one, so the place found for the last is tried first.
  auto lastWord = lexiconfiledb.end();
  auto addText = [&](const std::string& word, std::string_view entryText) {
    if (lastWord == lexiconfiledb.end() || lastWord->first != word) {
      const auto next = lastWord == lexiconfiledb.end() ? lastWord : std::next(lastWord);
      if (lastWord != lexiconfiledb.end() && lastWord->first < word &&
          (next == lexiconfiledb.end() || word < next->first))
        lastWord = lexiconfiledb.emplace_hint(next, word, std::string());
      else
        lastWord = lexiconfiledb.try_emplace(word).first;
    }
    lastWord->second.append(entryText.data(), entryText.size());
  };
  std::set<std::string>* lastCategory = nullptr;
  std::string lastCategoryName;
  auto addHead = [&](const std::string& category, const std::string& word) {
    if (!lastCategory || lastCategoryName != category) {
      lastCategory = &poslexicondb[category];
      lastCategoryName = category;
    }
    if (!lastCategory->empty() && *lastCategory->rbegin() < word)
      lastCategory->emplace_hint(lastCategory->end(), word);
    else
      lastCategory->insert(word);
  };

  // An entry's text is its lines, each ended by a line feed. While those
  // lines lie one after another in the file, the text is a span of it; a
  // skipped comment line or a CR LF ending copies it out into `entry`.
  const char* spanBegin = nullptr;
  const char* spanEnd = nullptr;
  bool copied = false;
  std::string entry;
  auto appendLine = [&](std::string_view line) {
    const char* lineEnd = line.data() + line.size();
    if (!copied && line.data() == spanEnd && lineEnd != textEnd && *lineEnd == '\n') {
      spanEnd = lineEnd + 1;
      return;
    }
    if (!copied) {
      entry.assign(spanBegin, static_cast<std::size_t>(spanEnd - spanBegin));
      copied = true;
    }
    entry.append(line.data(), line.size());
    entry += '\n';
  };
  auto startEntry = [&](std::string_view line) {
    spanBegin = spanEnd = line.data();
    copied = false;
    entry.clear();
    appendLine(line);
  };

  int count = 0;
  bool open = false;
  std::string head, id, category;
  std::string_view line;
  long lineNumber = 0;
  auto closeEntry = [&]() {
    if (!open) return;
    open = false;
    addText(head, copied
                      ? std::string_view(entry)
                      : std::string_view(spanBegin, static_cast<std::size_t>(spanEnd - spanBegin)));
    // New rules take indices past those of the index (see nextRuleIndex).
    if (const std::size_t comma = id.rfind(','); comma != std::string::npos) {
      const int index = std::atoi(id.c_str() + comma + 1);
      auto [largest, added] = indexedruleindex.try_emplace(id.substr(0, comma), index);
      if (!added && largest->second < index) largest->second = index;
    }
    // A later entry with the same ID names its word.
    if (!id.empty()) idsrcword.insert_or_assign(std::move(id), head);
    if (++count % 10000 == 0) std::cout << "." << std::flush;
  };
  while (nextLine(line)) {
    ++lineNumber;
    if (!line.empty() && line[0] == ';') continue;
    const bool idLine = !line.empty() && line[0] == '{';
    if (!idLine && !holdsBar(line)) {
      if (open) appendLine(line);
      continue;
    }
    closeEntry();
    const long entryLine = lineNumber;
    startEntry(line);
    id.clear();
    std::string_view header = line;
    if (idLine) {
      id = idOfLine(line);
      caseIn(id);
      header = {};
      std::string_view next;
      if (nextLine(next)) {
        ++lineNumber;
        appendLine(next);
        header = next;
      }
    }
    if (!readHeader(header, category, head)) {
      std::cerr << file << ":" << entryLine
                << ": lexicon entry without \"::\" and \"[\" in its header; not indexed"
                << std::endl;
      continue;
    }
    caseIn(category);
    caseIn(head);
    addHead(category, head);
    open = true;
  }
  closeEntry();

  return count;
}

void TransferEngine::loadContextScores(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    std::cerr << "Unable to open " << file << "." << std::endl;
    return;
  }
  std::string line;
  long lineNumber = 0;
  while (getLine(in, line)) {
    ++lineNumber;
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    const std::size_t tab = line.find('\t');
    const char* start = tab == std::string::npos ? nullptr : line.c_str() + tab + 1;
    char* end = nullptr;
    const double score = start ? std::strtod(start, &end) : 0;
    if (!start || end == start || !std::isfinite(score)) {
      std::cerr << file << ":" << lineNumber
                << ": expected a context, a tab and a score; line skipped" << std::endl;
      continue;
    }
    contextscores[line.substr(0, tab)] = score;
  }
}
