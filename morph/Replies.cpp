// morph/Replies.cpp
#include "morph/Replies.h"

#include <cstring>
#include <iostream>
#include <sstream>

#include "kernel/path.h"
#include "kernel/symbol.h"
#include "morph/FSText.h"
#include "morph/StreamFormat.h"

namespace morph {

namespace {

// Blanks here leave out the line end, so callers can treat "\n" as a separator of its own.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

// Splits at blanks and line ends and drops empty runs, so "  a  b\n" gives {"a", "b"} and an empty
// or all-blank text gives no words.
std::vector<std::string> words(const std::string& text) {
  std::vector<std::string> out;
  std::string w;
  for (char c : text) {
    if (isBlank(c) || c == '\n') {
      if (!w.empty()) out.push_back(std::move(w));
      w.clear();
    } else {
      w += c;
    }
  }
  if (!w.empty()) out.push_back(std::move(w));
  return out;
}

}  // namespace

// The first loop decides whether the text may stand bare. Empty text is always quoted, giving "".
// For example, dog stays dog, "a b" becomes "a b" in quotes, *x is quoted, a=b is quoted, but =a
// stays bare.
std::string fsAtom(const std::string& text) {
  bool token = !text.empty();
  for (std::size_t i = 0; token && i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c <= 2 || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ' || c == '"' ||
        c == '#' || c == '%' || c == '(' || c == ')' || c == ';' || c == '|' || c == '\\')
      token = false;
    else if (i == 0 && c == '*')
      token = false;
    else if (i > 0 && c == '=')
      token = false;
  }
  if (token) return text;
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  out += '"';
  return out;
}

std::string Replies::analysisInput(const std::string& line) const {
  // The processor takes time quadratic in a word's length: a word longer
  // than any dictionary word becomes a dash, which keeps the word count and
  // has no analysis.
  std::string text;
  std::vector<std::string> ws = words(line);
  std::size_t at = 0;
  for (const std::string& w : ws) {
    // Each word is looked up again from the end of the previous one, and only blanks lie in
    // between, so `found` is the word's own position and the blanks are copied through as they
    // were; "a  bb" keeps its two blanks.
    std::size_t found = line.find(w, at);
    text.append(line, at, found - at);
    // With kLongestWord at 256, a 300-byte word becomes "-" while a 256-byte word is kept.
    text += w.size() > kLongestWord ? std::string("-") : w;
    at = found + w.size();
  }
  text.append(line, at, std::string::npos);
  // Escaping comes after the long words are replaced, so a dash reaches the processor as written.
  std::string input = escapeText(text);
  // Each word again on a line of its own: line ends break multiwords, so
  // these give the single-word analyses of a multiword's words.
  if (ws.size() > 1)
    for (const std::string& w : ws) input += "\n" + escapeText(w.size() > kLongestWord ? "-" : w);
  return input;
}

std::string Replies::analysisReply(const std::string& line, const std::string& output) {
  const bool spans = alwaysSpans_ || words(line).size() > 1;
  std::vector<Unit> units = parseUnits(output);

  struct Placed {
    const Unit* unit;
    int start;
    int end;
  };
  std::vector<Placed> sentence;                    // units of the line itself
  std::vector<std::vector<const Unit*>> single;  // units of word k analysed alone
  // Word positions follow the text as the processor echoes it: blanks and
  // units in turn, with characters it does not analyse among the blanks.
  int section = 0;
  int count = 0;  // words begun so far
  bool inWord = false;
  // A word begins at a non-blank character that follows a blank or the start, which is the same
  // rule words() splits by, so positions agree with the request's word count.
  auto feed = [&](char c) {
    if (isBlank(c) || c == '\n') {
      inWord = false;
    } else if (!inWord) {
      inWord = true;
      ++count;
    }
  };
  for (const Unit& u : units) {
    for (char c : u.blank) {
      // The line itself holds no line end, so the first line end in the output starts the answer
      // for word 0 on its own line, the next for word 1, and so on; only the sentence's own text
      // feeds the count.
      if (c == '\n') ++section;
      if (section == 0) feed(c);
    }
    // Units after the k-th line end are filed under single[k - 1], which is the index of the word
    // that analysisInput put on that line.
    if (section > 0) {
      if (single.size() < static_cast<std::size_t>(section)) single.resize(section);
      single[section - 1].push_back(&u);
      continue;
    }
    // If the echoed text just before the unit ended in a non-blank (a character the processor did
    // not analyse, such as "(" in "(dog"), the unit continues that word: count is already 1, so
    // start is 0 and end stays 1.
    int start = inWord ? count - 1 : count;
    for (char c : u.surface) feed(c);
    // A unit with an empty surface still occupies a word position, unless it is attached to a word
    // already begun.
    if (u.surface.empty()) feed('x');
    // For example, "in front of" read when count is 2 gives start 2 and end 5.
    sentence.push_back({&u, start, count});
  }

  std::string reply;
  // Holds every structure already written, so a structure repeated by several readings, or by a
  // single-word line, appears once.
  std::set<std::string> seen;
  auto emit = [&](const Unit& u, int start, int end) {
    for (const auto& reading : u.readings) {
      for (const Part& part : reading) {
        std::vector<std::string> unknown;
        // Unknown tags are collected only so that the debug report can name them; they add no
        // feature.
        Features features = table_.analyse(part.tags, &unknown);
        if (debug_)
          for (const std::string& tag : unknown)
            if (reportedTags_.insert(tag).second)
              std::cerr << "morph-server: tag <" << tag << "> has no line in the tag table"
                        << std::endl;
        std::string pos;
        for (const Feature& f : features)
          if (f.first == "pos") pos = f.second;
        // A part whose tags give no pos, or that has no lemma, is left out of the reply.
        if (pos.empty() || part.lemma.empty()) continue;
        // pos comes right after lex, then the other features in the order analyse() gives them.
        std::string fs = "((lex " + fsAtom(part.lemma) + ") (pos " + fsAtom(pos) + ")";
        for (const Feature& f : features)
          if (f.first != "pos") fs += " (" + fsAtom(f.first) + " " + fsAtom(f.second) + ")";
        if (spans)
          fs += " (SPANSTART " + std::to_string(start) + ") (SPANEND " + std::to_string(end) + ")";
        fs += ")";
        if (!seen.insert(fs).second) continue;
        if (!reply.empty()) reply += ' ';
        reply += fs;
      }
    }
  };
  for (const Placed& p : sentence) {
    emit(*p.unit, p.start, p.end);
    // Single-word analyses are added only after a unit spanning two or more words, each at its own
    // position k to k + 1; a unit of one word already stands at that span.
    if (!spans || p.end - p.start < 2) continue;
    for (int k = p.start; k < p.end; ++k)
      if (static_cast<std::size_t>(k) < single.size())
        for (const Unit* u : single[k]) emit(*u, k, k + 1);
  }
  return reply.empty() ? "()" : reply;
}

// Only the first structure read from the line is used, and each attribute name is upper-cased
// before lookup, so "lex" is looked up as LEX. A value must be a non-empty atom.
std::vector<std::string> Replies::generationInputs(const std::string& line) const {
  std::vector<UKernel::FStruc> fss = readFSText(line);
  if (fss.empty()) return {};
  const UKernel::FStruc& fs = fss.front();
  auto atom = [&fs](const std::string& name, std::string& value) {
    UKernel::Symbol symbol;
    std::string upper = name;
    for (char& c : upper)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (!fs.isAtomValue(UKernel::Path{UKernel::Symbol(upper)}, symbol)) return false;
    value = symbol.read();
    return !value.empty();
  };
  std::string lex;
  // A missing or over-long LEX gives no inputs, and the reply is then "()".
  if (!atom("lex", lex) || lex.size() > kLongestWord) return {};
  Features features;
  for (const std::string& name : table_.featureNames()) {
    std::string value;
    if (atom(name, value)) features.emplace_back(name, value);
  }
  std::vector<std::vector<std::string>> sequences = table_.generate(features);
  if (sequences.empty()) return {};
  // The lower-cased lemma is tried first and the lemma as written second, and the second only when
  // it differs: "Perro" gives {"perro", "Perro"}.
  std::vector<std::string> lemmas{lowerText(lex)};
  if (lemmas[0] != lex) lemmas.push_back(lex);
  std::vector<std::string> inputs;
  for (const std::string& lemma : lemmas)
    for (const auto& tags : sequences) {
      // For example, lemma perro with tags {n, m, pl} gives ^perro<n><m><pl>$, with markup
      // characters in lemma and tags escaped.
      std::string unit = '^' + escapeText(lemma);
      for (const std::string& tag : tags) unit += '<' + escapeText(tag) + '>';
      inputs.push_back(unit + '$');
    }
  return inputs;
}

// The output is read line by line, and the first line that leaves a non-blank form is the reply.
std::string Replies::generationReply(const std::string& output) {
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);) {
    std::string form;
    for (std::size_t i = 0; i < line.size(); ++i) {
      // An escaped character is taken literally, so an escaped "~" or "#" stays in the form.
      if (line[i] == '\\' && i + 1 < line.size()) {
        form += line[++i];
        continue;
      }
      // "~" marks where a later pass would adjust the form; "#" a word the
      // generator does not know.
      if (line[i] == '~') continue;
      // A "#" discards the whole line, including any form text read before it.
      if (line[i] == '#') {
        form.clear();
        break;
      }
      form += line[i];
    }
    std::size_t b = form.find_first_not_of(" \t\r");
    std::size_t e = form.find_last_not_of(" \t\r");
    if (b == std::string::npos) continue;
    return "((lex " + fsAtom(form.substr(b, e - b + 1)) + "))";
  }
  return "()";
}

}  // namespace morph
