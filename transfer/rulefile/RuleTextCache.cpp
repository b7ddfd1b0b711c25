// transfer/rulefile/RuleTextCache.cpp
#include "transfer/rulefile/RuleTextCache.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>

#include "transfer/rulefile/RuleFileReader.h"

namespace {

// How many loads a rule text is kept without being read again: a grammar and
// a lexicon reloaded in turn both stay.
constexpr unsigned long kKeptLoads = 4;

bool isLineEnd(char c) { return c == '\n' || c == '\r'; }

// The characters rulePieces looks at: '{', line ends, and those that may
// start a comment, a word, an escape or a quoted literal.
const std::array<bool, 256> kSpecial = [] {
  std::array<bool, 256> table{};
  for (unsigned char c : std::string_view("{\n\r;\"\\'#")) table[c] = true;
  return table;
}();

enum class CallKind : unsigned char {
  BeginRule,
  Alignment,
  Score,
  Equation,
  BeginBlock,
  BeginAlternative,
  EndAlternative,
  EndBlock,
  EndRule
};

class Writer {
 public:
  explicit Writer(std::string& out) : out_(out) {}
  template <typename T>
  void number(T value) {
    out_.append(reinterpret_cast<const char*>(&value), sizeof value);
  }
  void byte(unsigned char value) { out_ += static_cast<char>(value); }
  void kind(CallKind k) { byte(static_cast<unsigned char>(k)); }
  void text(const std::string& s) {
    number(static_cast<std::uint32_t>(s.size()));
    out_ += s;
  }
  void texts(const std::vector<std::string>& list) {
    number(static_cast<std::uint32_t>(list.size()));
    for (const std::string& s : list) text(s);
  }
  void elements(const std::vector<RuleElement>& list) {
    number(static_cast<std::uint32_t>(list.size()));
    for (const RuleElement& e : list) {
      byte(static_cast<unsigned char>(e.kind));
      text(e.text);
      number(e.skip);
    }
  }
  void path(const RegisterPath& p) {
    number(p.reg);
    texts(p.features);
  }

 private:
  std::string& out_;
};

class Reader {
 public:
  explicit Reader(const std::string& in) : at_(in.data()), end_(in.data() + in.size()) {}
  bool done() const { return at_ >= end_; }
  template <typename T>
  T number() {
    T value;
    std::memcpy(&value, at_, sizeof value);
    at_ += sizeof value;
    return value;
  }
  unsigned char byte() { return static_cast<unsigned char>(*at_++); }
  void text(std::string& s) {
    const auto size = number<std::uint32_t>();
    s.assign(at_, size);
    at_ += size;
  }
  void texts(std::vector<std::string>& list) {
    list.resize(number<std::uint32_t>());
    for (std::string& s : list) text(s);
  }
  void elements(std::vector<RuleElement>& list) {
    list.resize(number<std::uint32_t>());
    for (RuleElement& e : list) {
      e.kind = static_cast<RuleElement::Kind>(byte());
      text(e.text);
      e.skip = number<int>();
    }
  }
  void path(RegisterPath& p) {
    p.reg = number<unsigned>();
    texts(p.features);
  }

 private:
  const char* at_;
  const char* end_;
};

}  // namespace

// Takes down what the reader hands on for a run of rule texts, rule by rule,
// and passes it on to the store's builder when asked to. What it took down
// may stand for the texts when every rule is complete and has an ID and
// nothing depended on the store or was reported. A text starting with '{'
// then gave at least one rule, so as many rules as texts means one each.
class RuleTextCache::Recorder final : public RuleFileBuilder {
 public:
  Recorder(RuleFileBuilder& engine, bool forward) : engine_(engine), forward_(forward) {}

  // Whether the rules taken down may stand for their texts.
  bool clean() const { return !tainted_; }
  // The calls of each rule, once reading has ended.
  std::vector<std::string>& rules() {
    finishRule();
    return rules_;
  }

  std::string normalizeCase(const std::string& text) override {
    return engine_.normalizeCase(text);
  }
  bool debugOn() const override { return forward_ && engine_.debugOn(); }
  bool engineDebugOn() const override { return forward_ && engine_.engineDebugOn(); }
  int nextRuleIndex(const std::string& rulename) override {
    taint();
    return forward_ ? engine_.nextRuleIndex(rulename) : 0;
  }
  void debugDirective() override {
    taint();
    if (forward_) engine_.debugDirective();
  }
  void openClass(const std::string& category) override {
    taint();
    if (forward_) engine_.openClass(category);
  }
  void topNode(const std::string& category) override {
    taint();
    if (forward_) engine_.topNode(category);
  }

  void beginRule(const RuleHeader& h) override {
    finishRule();
    inRule_ = true;
    if (!h.idGiven) tainted_ = true;
    Writer w(current_);
    w.kind(CallKind::BeginRule);
    w.text(h.rulename);
    w.number(h.ruleindex);
    w.text(h.ruleid);
    w.byte(h.idGiven);
    w.byte(static_cast<unsigned char>(h.type));
    w.text(h.srcLhs);
    w.text(h.tgtLhs);
    w.elements(h.src);
    w.elements(h.tgt);
    if (forward_) engine_.beginRule(h);
  }
  void alignment(unsigned src, unsigned tgt) override {
    if (Writer* w = call(CallKind::Alignment)) {
      w->number(src);
      w->number(tgt);
    }
    if (forward_) engine_.alignment(src, tgt);
  }
  void score(double value) override {
    if (Writer* w = call(CallKind::Score)) w->number(value);
    if (forward_) engine_.score(value);
  }
  void equation(const RuleEquation& eq) override {
    if (Writer* w = call(CallKind::Equation)) {
      w->byte(static_cast<unsigned char>(eq.group));
      w->byte(static_cast<unsigned char>(eq.op));
      w->path(eq.left);
      w->byte(static_cast<unsigned char>(eq.right));
      w->path(eq.rightPath);
      w->byte(static_cast<unsigned char>(eq.value.kind));
      w->texts(eq.value.atoms);
    }
    if (forward_) engine_.equation(eq);
  }
  void beginBlock(BlockKind kind) override {
    if (Writer* w = call(CallKind::BeginBlock)) w->byte(static_cast<unsigned char>(kind));
    if (forward_) engine_.beginBlock(kind);
  }
  void beginAlternative() override {
    call(CallKind::BeginAlternative);
    if (forward_) engine_.beginAlternative();
  }
  void endAlternative() override {
    call(CallKind::EndAlternative);
    if (forward_) engine_.endAlternative();
  }
  void endBlock() override {
    call(CallKind::EndBlock);
    if (forward_) engine_.endBlock();
  }
  void endRule(RuleEnd end, float specificity) override {
    if (end != RuleEnd::Complete) taint();
    if (Writer* w = call(CallKind::EndRule)) {
      w->byte(static_cast<unsigned char>(end));
      w->number(specificity);
    }
    if (forward_) engine_.endRule(end, specificity);
  }
  void diagnostic(const std::string& text) override {
    taint();
    if (forward_) engine_.diagnostic(text);
  }
  void trace(const std::string& text) override {
    taint();
    if (forward_) engine_.trace(text);
  }

 private:
  void taint() { tainted_ = true; }

  // A rule's calls are written into one buffer, then copied out at their
  // size: no string grows call by call.
  void finishRule() {
    if (!inRule_) return;
    rules_.emplace_back(current_);
    current_.clear();
    inRule_ = false;
  }

  // The writer for a call within the current rule; null outside any rule.
  Writer* call(CallKind kind) {
    if (!inRule_) {
      taint();
      return nullptr;
    }
    writer_.emplace(current_);
    writer_->kind(kind);
    return &*writer_;
  }

  RuleFileBuilder& engine_;
  const bool forward_;
  std::vector<std::string> rules_;
  std::string current_;
  bool inRule_ = false;
  std::optional<Writer> writer_;
  bool tainted_ = false;
};

// Hands a builder the calls taken down for a rule text. The records are
// kept from call to call so that their strings and lists are reused.
class RuleTextCache::Replayer {
 public:
  // `line`: where the rule text begins in the text being loaded; the same
  // rule text may stand at another line than when it was taken down.
  void replay(const std::string& calls, RuleFileBuilder& builder, int line) {
    Reader r(calls);
    while (!r.done()) {
      switch (static_cast<CallKind>(r.byte())) {
        case CallKind::BeginRule:
          r.text(header_.rulename);
          header_.ruleindex = r.number<int>();
          r.text(header_.ruleid);
          header_.idGiven = r.byte() != 0;
          header_.type = static_cast<RuleKind>(r.byte());
          r.text(header_.srcLhs);
          r.text(header_.tgtLhs);
          r.elements(header_.src);
          r.elements(header_.tgt);
          header_.line = line;
          builder.beginRule(header_);
          break;
        case CallKind::Alignment: {
          const auto src = r.number<unsigned>();
          builder.alignment(src, r.number<unsigned>());
          break;
        }
        case CallKind::Score:
          builder.score(r.number<double>());
          break;
        case CallKind::Equation:
          equation_.group = static_cast<EquationGroup>(r.byte());
          equation_.op = static_cast<EquationOp>(r.byte());
          r.path(equation_.left);
          equation_.right = static_cast<RightSide>(r.byte());
          r.path(equation_.rightPath);
          equation_.value.kind = static_cast<RuleValue::Kind>(r.byte());
          r.texts(equation_.value.atoms);
          builder.equation(equation_);
          break;
        case CallKind::BeginBlock:
          builder.beginBlock(static_cast<BlockKind>(r.byte()));
          break;
        case CallKind::BeginAlternative:
          builder.beginAlternative();
          break;
        case CallKind::EndAlternative:
          builder.endAlternative();
          break;
        case CallKind::EndBlock:
          builder.endBlock();
          break;
        case CallKind::EndRule: {
          const auto end = static_cast<RuleEnd>(r.byte());
          builder.endRule(end, r.number<float>());
          break;
        }
      }
    }
  }

 private:
  RuleHeader header_;
  RuleEquation equation_;
};

std::vector<std::size_t> RuleTextCache::rulePieces(std::string_view text) {
  std::vector<std::size_t> starts;
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    const char c = text[i];
    if (c == '{' && (i == 0 || isLineEnd(text[i - 1]))) {
      starts.push_back(i);
      ++i;
    } else if (c == ';') {
      // A comment runs to the end of its line (LF, CR or CR LF).
      while (i < n && !isLineEnd(text[i])) ++i;
    } else if (c == '"') {
      // A word may run over lines; \" and \\ stand for one character, and a
      // backslash before anything else is an error the reader recovers from
      // in ways best left to it.
      for (++i;; ++i) {
        if (i >= n) return {};
        if (text[i] == '"') break;
        if (text[i] == '\\') {
          if (i + 1 >= n || (text[i + 1] != '"' && text[i + 1] != '\\')) return {};
          ++i;
        }
      }
      ++i;
    } else if (c == '\\') {
      // \" and \\ outside a word are one token, not the start of a word.
      i += (i + 1 < n && (text[i + 1] == '"' || text[i + 1] == '\\')) ? 2 : 1;
    } else if (c == '\'' || (c == '#' && i + 1 < n && text[i + 1] == '|')) {
      // A single-quoted literal or a block comment may run over lines.
      return {};
    } else {
      if (starts.empty() && c != ' ' && c != '\t' && c != '\f' && !isLineEnd(c)) return {};
      ++i;
      // Within the rules, runs of characters that start nothing are passed
      // over at once; a line end stops the run, as a '{' may follow it.
      if (!starts.empty())
        while (i < n && !kSpecial[static_cast<unsigned char>(text[i])]) ++i;
    }
  }
  return starts;
}

void RuleTextCache::read(const std::string& text, RuleFileBuilder& builder,
                         const std::string& setting, const std::string& name) {
  if (setting != setting_) {
    entries_.clear();
    seen_.clear();
    setting_ = setting;
  }
  const std::vector<std::size_t> starts = rulePieces(text);
  if (starts.empty()) return readRuleText(text, builder, name);
  ++loads_;

  const std::string_view whole(text);
  std::vector<Piece> pieces(starts.size());
  std::size_t missing = 0;
  std::size_t seenBefore = 0;
  int line = 1;
  std::size_t counted = 0;
  for (std::size_t i = 0; i < starts.size(); ++i) {
    // Line ends as the scanner counts them: LF, CR LF or CR.
    for (; counted < starts[i]; ++counted)
      if (text[counted] == '\n' || (text[counted] == '\r' && text[counted + 1] != '\n')) ++line;
    const std::size_t end = i + 1 < starts.size() ? starts[i + 1] : text.size();
    Piece& piece = pieces[i];
    piece.text = whole.substr(starts[i], end - starts[i]);
    piece.hash = std::hash<std::string_view>()(piece.text);
    piece.line = line;
    auto found = entries_.find(piece.hash);
    piece.entry =
        found != entries_.end() && found->second.text == piece.text ? &found->second : nullptr;
    if (piece.entry) {
      piece.entry->lastLoad = loads_;
    } else {
      ++missing;
      seenBefore += seen_.count(piece.hash);
    }
  }

  if (missing * 2 <= starts.size()) {
    // Mostly known text: hand on what was taken down, reading the rest.
    if (!replayWithNewPieces(pieces, builder)) readRuleText(text, builder, name);
  } else if (seenBefore * 2 <= missing) {
    // Mostly new text: read as without the cache, noting its rule texts.
    readRuleText(text, builder, name);
    for (const Piece& piece : pieces) seen_[piece.hash] = loads_;
  } else {
    // Mostly text read before: read it whole, taking down each rule on the
    // way for the loads to come.
    Recorder recorder(builder, true);
    readRuleText(text, recorder, name);
    if (recorder.clean() && recorder.rules().size() == pieces.size()) {
      entries_.reserve(entries_.size() + pieces.size());
      for (std::size_t i = 0; i < pieces.size(); ++i)
        store(pieces[i], std::move(recorder.rules()[i]));
    }
  }

  for (auto it = entries_.begin(); it != entries_.end();) {
    if (it->second.lastLoad + kKeptLoads < loads_)
      it = entries_.erase(it);
    else
      ++it;
  }
  for (auto it = seen_.begin(); it != seen_.end();) {
    if (it->second + kKeptLoads < loads_ || entries_.count(it->first))
      it = seen_.erase(it);
    else
      ++it;
  }
}

RuleTextCache::Entry& RuleTextCache::store(const Piece& piece, std::string calls) {
  Entry& entry = entries_[piece.hash];
  if (entry.text != piece.text) entry.text.assign(piece.text.data(), piece.text.size());
  entry.calls = std::move(calls);
  entry.lastLoad = loads_;
  return entry;
}

bool RuleTextCache::replayWithNewPieces(std::vector<Piece>& pieces, RuleFileBuilder& builder) {
  // The new pieces are read together, and only when all of them can be
  // taken down is anything handed on: otherwise the text is read whole with
  // nothing done twice.
  std::vector<std::size_t> missing;
  std::string missingText;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (pieces[i].entry) continue;
    missingText += pieces[i].text;
    // A last piece without a line end must not run into the next one.
    if (!isLineEnd(missingText.back())) missingText += '\n';
    missing.push_back(i);
  }
  if (!missing.empty()) {
    Recorder recorder(builder, false);
    readRuleText(missingText, recorder);
    if (!recorder.clean() || recorder.rules().size() != missing.size()) return false;
    // Two pieces of the same hash would share one entry: the second would
    // overwrite the first. Only the same text may share.
    for (std::size_t k = 0; k < missing.size(); ++k) {
      const Piece& piece = pieces[missing[k]];
      auto found = entries_.find(piece.hash);
      if (found != entries_.end() && found->second.lastLoad == loads_ &&
          found->second.text != piece.text)
        return false;
      pieces[missing[k]].entry = &store(piece, std::move(recorder.rules()[k]));
    }
  }
  Replayer replayer;
  for (const Piece& piece : pieces) replayer.replay(piece.entry->calls, builder, piece.line);
  return true;
}
