// transfer/rulefile/RuleReadState.cpp
#include "transfer/rulefile/RuleReadState.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <optional>

namespace {

// Register and index numbers are saturated here: anything this large is
// beyond every production and is rejected by the range checks, and m + 1 + i
// of the transfer numbering cannot overflow.
constexpr unsigned kNumberCap = 100000000u;

// Reads the decimal digits starting at from and stops at the first non-digit: "X12a" from 1 gives
// 12, "X" gives 0. Returning the cap once passed keeps the unsigned long long from overflowing.
unsigned readDigits(const std::string& text, std::size_t from) {
  unsigned long long n = 0;
  for (std::size_t i = from; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]));
       ++i) {
    n = n * 10 + static_cast<unsigned>(text[i] - '0');
    if (n > kNumberCap) return kNumberCap;
  }
  return static_cast<unsigned>(n);
}

// The rule index of {NAME,INDEX}: an optional sign and the leading digits,
// as the C library's atoi reads it, but clamped instead of overflowing.
int readIndex(const std::string& text) {
  std::size_t i = 0;
  bool negative = false;
  // A leading sign is consumed: "-12x" gives -12, "abc" gives 0.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long n = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    n = n * 10 + (text[i] - '0');
    // Clamping before negation keeps -n inside int: "-99999999999" gives -INT_MAX.
    if (n > INT_MAX) {
      n = INT_MAX;
      break;
    }
  }
  return static_cast<int>(negative ? -n : n);
}

const char* opText(RuleReadState::Op o) {
  switch (o) {
    case RuleReadState::Op::Unify:
      return "UNIFYing \n";
    case RuleReadState::Op::Overwrite:
      return "OVERWRITINGing \n";
    case RuleReadState::Op::AssignRemove:
      return "ASSIGNing \n";
    case RuleReadState::Op::RemoveOp:
      return "REMOVEing \n";
    case RuleReadState::Op::Append:
      return "APPENDing \n";
    case RuleReadState::Op::Pop:
      return "POPing \n";
    case RuleReadState::Op::Constrain:
      return "Constrain action\n";
    case RuleReadState::Op::Negate:
      return "NEGATEing \n";
  }
  return "";
}

// Trace text naming the target group; an equation without a group is traced as *ERROR* yet dropped
// without a message.
const char* groupText(std::optional<EquationGroup> g) {
  if (!g) return " add to *ERROR*";
  switch (*g) {
    case EquationGroup::Parse:
      return " add to PARSE";
    case EquationGroup::Transfer:
      return " add to TRANSFER";
    case EquationGroup::Generation:
      return " add to GEN";
    case EquationGroup::Fill:
      return " add to FILL";
    case EquationGroup::Constraint:
      return " add to CONSTRAINTS";
  }
  return "";
}

// The group of a plain equation, from its operator, the kind of its right
// side, and the side (X or Y) and zero-ness of its registers. No group means
// the equation is dropped without a message.
std::optional<EquationGroup> classify(RuleReadState::Op op, RuleReadState::Rhs rhs, char lSide,
                                      bool l0, char rSide, bool r0) {
  using G = EquationGroup;
  using Op = RuleReadState::Op;
  using Rhs = RuleReadState::Rhs;
  // Every side letter other than X counts as Y; readRegister has already uppercased it.
  const bool lx = lSide == 'X', ly = !lx, ly0 = ly && l0, lyi = ly && !l0;
  const bool rx = rSide == 'X', ry = !rx, ry0 = ry && r0, ryi = ry && !r0;
  const bool path = rhs == Rhs::Path;
  switch (op) {
    case Op::Unify:
      if (path) {
        // X=X stays in parsing, Y=X copies source into target (transfer), Y=Y0 goes to generation,
        // Y0=Yi to fill, Yi=Yj to constraints. Y1 = Y0 gives ly and ry0, so Generation.
        if (lx && rx) return G::Parse;
        if (ly && rx) return G::Transfer;
        if (ly && ry0) return G::Generation;
        if (ly0 && ryi) return G::Fill;
        if (lyi && ryi) return G::Constraint;
        return std::nullopt;
      }
      if (rhs == Rhs::Value || rhs == Rhs::Remove)
        return lx ? G::Parse : ly0 ? G::Transfer : G::Generation;
      // DEFINED on X is parsed, on Y0 generated and on Yi a constraint.
      if (rhs == Rhs::Defined) return lx ? G::Parse : ly0 ? G::Generation : G::Constraint;
      if (rhs == Rhs::Undefined) return lx ? G::Parse : G::Constraint;
      return std::nullopt;
    case Op::Overwrite:
      if (path) {
        // An X on the left wins first; otherwise an X on the right makes it a transfer.
        if (lx) return G::Parse;
        if (rx) return G::Transfer;
        if (ly0 && ryi) return G::Fill;
        if (lyi && ry0) return G::Generation;
        if (lyi && ryi) return G::Constraint;
        return std::nullopt;
      }
      if (rhs == Rhs::Value) return lx ? G::Parse : ly0 ? G::Transfer : G::Generation;
      return std::nullopt;
    case Op::AssignRemove:
      // Assignment with removal takes only paths; its group follows the two sides alone.
      if (!path) return std::nullopt;
      if (lx && rx) return G::Parse;
      if (ly && rx) return G::Transfer;
      if (ly && ry) return G::Generation;
      return std::nullopt;
    case Op::Append:
    case Op::Pop:
      // Push and pop go to parsing whatever the sides, but only with a path on the right.
      if (!path) return std::nullopt;
      return G::Parse;
    case Op::Constrain:
      if (path) {
        if (lx) return G::Parse;
        if (ry0) return G::Generation;
        if (ryi) return G::Constraint;
        return std::nullopt;
      }
      if (rhs == Rhs::Value) return lx ? G::Parse : ly0 ? G::Generation : G::Constraint;
      return std::nullopt;
    case Op::RemoveOp:
    case Op::Negate:
      // These two operators are never stored.
      return std::nullopt;
  }
  return std::nullopt;
}

// Unify and every operator without its own EquationOp become PseudoUnify; RemoveOp and Negate
// never get here, since classify gives them no group.
EquationOp builderOp(RuleReadState::Op op) {
  switch (op) {
    case RuleReadState::Op::Overwrite:
      return EquationOp::Assign;
    case RuleReadState::Op::AssignRemove:
      return EquationOp::RemoveAssign;
    case RuleReadState::Op::Append:
      return EquationOp::Push;
    case RuleReadState::Op::Pop:
      return EquationOp::Pop;
    case RuleReadState::Op::Constrain:
      return EquationOp::Constrain;
    default:
      return EquationOp::PseudoUnify;
  }
}

}  // namespace

RuleReadState::RuleReadState(RuleFileBuilder& builder) : builder_(builder) {}

// Trace output needs both the debug and the enginedebug setting.
bool RuleReadState::tracing() const { return builder_.debugOn() && builder_.engineDebugOn(); }

void RuleReadState::trace(const std::string& text) {
  if (tracing()) builder_.trace(text);
}

// ---- directives ----------------------------------------------------------

void RuleReadState::debugDirective() { builder_.debugDirective(); }
void RuleReadState::openClass(const std::string& category) { builder_.openClass(category); }
void RuleReadState::topNode(const std::string& category) { builder_.topNode(category); }

// ---- rule header -----------------------------------------------------------

void RuleReadState::startRule(int line) {
  // A rule begun while another is open ends the open one as abandoned, closing its blocks first.
  if (inRule_) abandonRule();
  inRule_ = true;
  headerDone_ = false;
  malformed_ = false;
  specificity_ = 0;
  header_ = RuleHeader();
  header_.line = line;
  inEquation_ = false;
  // Counts every rule begun; it appears only in the "Adding new rule" message.
  ++rulesStarted_;
}

void RuleReadState::ruleName(const std::string& name, const std::string& index) {
  header_.rulename = name;
  // The ID is built from the parsed index, so {NP,007} gets the ID "NP,7".
  header_.ruleindex = readIndex(index);
  header_.ruleid = name + "," + std::to_string(header_.ruleindex);
  header_.idGiven = true;
  if (tracing()) builder_.diagnostic("Adding new rule " + std::to_string(rulesStarted_) + "\n");
}

void RuleReadState::sourceLhs(const std::string& category) { header_.srcLhs = category; }
void RuleReadState::targetLhs(const std::string& category) { header_.tgtLhs = category; }
void RuleReadState::lexical() { header_.type = RuleKind::Lex; }

void RuleReadState::sourceStart() { trace("Source nts"); }

void RuleReadState::sourceWord(const std::string& word) {
  RuleElement e;
  // The kind depends on whether lexical() came before this word; Compound is decided only later,
  // in headerDone.
  if (header_.type == RuleKind::Phrase) {
    e.kind = RuleElement::Kind::Literal;
    e.text = "LIT-" + word;
    trace("String literal in source production rule");
  } else {
    e.kind = RuleElement::Kind::Word;
    e.text = word;
  }
  header_.src.push_back(e);
  trace(" word:" + word);
}

void RuleReadState::sourceCategory(const std::string& category) {
  RuleElement e;
  e.text = category;
  header_.src.push_back(e);
  trace(" " + category);
}

void RuleReadState::skipMark(const std::string& text) {
  trace(" skip:" + text);
  // A skip mark applies to the source element just before it and is ignored when there is none.
  if (header_.src.empty()) return;
  // An empty mark means 1, "#" means any (1000), digits give their number ("3" gives 3).
  int skip = 1;
  if (text == "#")
    skip = 1000;
  else if (!text.empty())
    skip = static_cast<int>(readDigits(text, 0));
  header_.src.back().skip = skip;
}

void RuleReadState::sourceEnd() { trace("\n"); }
void RuleReadState::targetStart() { trace("Target nts"); }

void RuleReadState::targetWord(const std::string& word, bool literal) {
  RuleElement e;
  e.kind = RuleElement::Kind::Word;
  e.text = word;
  header_.tgt.push_back(e);
  trace((literal ? " literal word:" : " word:") + word);
}

void RuleReadState::targetCategory(const std::string& category) {
  RuleElement e;
  e.text = category;
  header_.tgt.push_back(e);
  trace(" nt:" + category);
}

void RuleReadState::targetEnd() { trace("\n"); }

void RuleReadState::headerDone() {
  // A lexical rule with more than one source element becomes a compound.
  if (header_.type == RuleKind::Lex && header_.src.size() > 1) header_.type = RuleKind::Compound;
  // Without an ID the rule is named after its source category, with an index from the builder:
  // "NP,3" when it returns 3.
  if (!header_.idGiven) {
    header_.rulename = header_.srcLhs;
    header_.ruleindex = builder_.nextRuleIndex(header_.rulename);
    header_.ruleid = header_.rulename + "," + std::to_string(header_.ruleindex);
    if (builder_.debugOn()) {
      builder_.diagnostic(" Creating id for id-less rule\n");
      builder_.diagnostic("  Rule name " + header_.rulename + "\n");
    }
  }
  // Lets abandonRule tell whether the builder has seen beginRule, so endRule is only sent for
  // rules it began.
  headerDone_ = true;
  builder_.beginRule(header_);
}

// ---- checks ----------------------------------------------------------------

void RuleReadState::malformed(const std::string& message) {
  // Reading goes on after a failed check; the rule is reported and ended as Malformed at endRule.
  malformed_ = true;
  builder_.diagnostic(message);
}

// "SRC::TGT first -> first", the line that locates a rule in messages.
std::string RuleReadState::productionLine() const {
  // Only the first element of each side is shown: "NP::SN det -> det".
  std::string line = header_.srcLhs + "::" + header_.tgtLhs + " ";
  if (!header_.src.empty()) line += header_.src.front().text;
  line += " -> ";
  if (!header_.tgt.empty()) line += header_.tgt.front().text;
  return line;
}

RuleReadState::Register RuleReadState::readRegister(const std::string& constituent) {
  Register r;
  // The side is uppercased, so "x2" and "X2" name the same register; an empty constituent keeps
  // Register's default side.
  if (!constituent.empty())
    r.side = static_cast<char>(std::toupper(static_cast<unsigned char>(constituent[0])));
  // The number follows the side letter: "Y12" gives 12, "Y" gives 0.
  r.number = readDigits(constituent, 1);
  return r;
}

bool RuleReadState::checkY(unsigned k) {
  const std::size_t t = header_.tgt.size();
  // Y registers run from 0 to t, so with two target elements Y2 passes and Y3 fails.
  if (k <= t) return true;
  malformed("Y index " + std::to_string(k) + " above limit " + std::to_string(t) + "\n" +
            "Please check rule " + header_.ruleid + "\n" + productionLine() + "\n" +
            ".  Skipping rule...\n");
  return false;
}

// Every register of a stored equation must exist in its group's register
// file: the parse group has X0..Xs, the other groups Y0..Yt, and the
// transfer group the source registers X0..Xs after them.
bool RuleReadState::checkRegisters(EquationGroup group) {
  const std::size_t s = header_.src.size();
  // Only a path on the right has a register to check.
  const bool hasRight = rhs_ == Rhs::Path;
  switch (group) {
    case EquationGroup::Parse:
      if (left_.reg.number > s || (hasRight && right_.reg.number > s)) {
        malformed("X index above limit " + std::to_string(s) + "\n" + "Please check rule " +
                  header_.ruleid + ".  Skipping rule...\n");
        return false;
      }
      return true;
    case EquationGroup::Transfer:
      // The right X register is checked against the source count here, before endEquation
      // renumbers it into the transfer register file.
      if (!checkY(left_.reg.number)) return false;
      if (hasRight && right_.reg.number > s) {
        malformed("X index " + std::to_string(right_.reg.number) + " above limit " +
                  std::to_string(s) + "\n" + "Please check rule \n" + productionLine() + "\n" +
                  header_.ruleid + ".  Skipping rule...\n");
        return false;
      }
      return true;
    case EquationGroup::Constraint: {
      // Both checks run even when the left fails, so each register out of range gets its own
      // message.
      const bool leftOk = checkY(left_.reg.number);
      const bool rightOk = !hasRight || checkY(right_.reg.number);
      return leftOk && rightOk;
    }
    case EquationGroup::Generation:
    case EquationGroup::Fill:
      // Here the right register is checked only when the left passes, so at most one message is
      // given.
      return checkY(left_.reg.number) && (!hasRight || checkY(right_.reg.number));
  }
  return true;
}

// ---- equations -------------------------------------------------------------

void RuleReadState::alignment(const std::string& src, const std::string& tgt) {
  // Arguments look like "X2" and "Y1"; the side letter is skipped. Alignments count from 1, so X0
  // or Y0 is rejected.
  const unsigned i = readDigits(src, 1);
  const unsigned j = readDigits(tgt, 1);
  const std::size_t s = header_.src.size();
  const std::size_t t = header_.tgt.size();
  if (i == 0 || j == 0) {
    malformed("0 not allowed in alignments\n");
    return;
  }
  if (i > s) {
    malformed("X index " + std::to_string(i) + " is larger than allowed number " +
              std::to_string(s) + ".  \n" + "Please check rule " + header_.ruleid + " \n" +
              productionLine() + "\n" + ". Skipping rule.\n");
    return;
  }
  if (j > t) {
    malformed("Y index " + std::to_string(j) + " is larger than allowed number " +
              std::to_string(t) + ".  \n" + "Please check rule " + header_.ruleid + "\n" +
              productionLine() + "\n" + ".  Skipping rule.\n");
    return;
  }
  // Only phrase rules forbid aligning a source literal or an inserted target word; i - 1 and j - 1
  // turn the counts from 1 into vector indices.
  if (header_.type == RuleKind::Phrase) {
    if (header_.src[i - 1].kind != RuleElement::Kind::Category) {
      malformed("No alignments allowed for source literal X" + std::to_string(i) +
                " in grammar rule " + header_.ruleid + "\n" + productionLine() + "\n" +
                ".  Skipping rule.\n");
      return;
    }
    if (header_.tgt[j - 1].kind != RuleElement::Kind::Category) {
      malformed("No alignments allowed for inserted word Y" + std::to_string(j) +
                " in grammar rule " + header_.ruleid + "\n" + productionLine() + "\n" +
                ".  Skipping rule.\n");
      return;
    }
  }
  builder_.alignment(i, j);
}

void RuleReadState::score(const std::string& number) {
  // strtod reads the leading number; text without one gives 0.
  builder_.score(std::strtod(number.c_str(), nullptr));
}

void RuleReadState::beginEquation() {
  inEquation_ = true;
  damaged_ = false;
  // Each equation starts from unify with no right side, so one whose right side never arrives is
  // dropped in endEquation.
  left_ = PathRead();
  right_ = PathRead();
  // Until a register is read, features have no path to join and pathFeature only traces them.
  path_ = nullptr;
  op_ = Op::Unify;
  rhs_ = Rhs::None;
  value_ = RuleValue();
  trace("clearing paths\n");
}

void RuleReadState::leftPath(const std::string& constituent) {
  left_.reg = readRegister(constituent);
  path_ = &left_;
  trace("Setting register\n");
}

void RuleReadState::rightPath(const std::string& constituent) {
  right_.reg = readRegister(constituent);
  path_ = &right_;
  rhs_ = Rhs::Path;
  trace("Setting register\n");
  trace(" rpath");
}

void RuleReadState::pathFeature(const std::string& feature) {
  if (path_) path_->features.push_back(feature);
  trace("Push back path val " + feature);
}

void RuleReadState::op(Op o) {
  op_ = o;
  // Specificity counts operators when read, even for equations later dropped: unify adds 1, =c
  // adds 3, and a unify whose right side is a value adds 1 more in rhs when op came first, 2 in
  // all.
  if (o == Op::Unify) specificity_ += 1;
  if (o == Op::Constrain) specificity_ += 3;
  trace(opText(o));
}

void RuleReadState::rhs(Rhs r) {
  rhs_ = r;
  switch (r) {
    case Rhs::Defined:
      trace(" DEFINED");
      break;
    case Rhs::Undefined:
      trace(" UNDEFINED");
      break;
    case Rhs::Remove:
      trace(" REMOVE");
      break;
    case Rhs::Value:
    case Rhs::Multiple:
      // A *MULTIPLE* value counts too, though its equation is never stored.
      if (op_ == Op::Unify) specificity_ += 1;
      trace(" value");
      break;
    case Rhs::Path:
      trace(" rpath");
      break;
    case Rhs::None:
      break;
  }
}

void RuleReadState::valueAtom(const std::string& atom) {
  value_.kind = RuleValue::Kind::Atom;
  // An atom replaces any list; valueList starts an empty list that valueItem fills.
  value_.atoms.assign(1, atom);
}

void RuleReadState::valueList(RuleValue::Kind kind) {
  value_.kind = kind;
  value_.atoms.clear();
}

void RuleReadState::valueItem(const std::string& atom) { value_.atoms.push_back(atom); }

void RuleReadState::endEquation() {
  // Clearing the flag first makes a second endEquation for the same equation store nothing.
  if (!inEquation_) return;
  inEquation_ = false;
  // Dropped without a message: an equation cut by a syntax error, one outside a rule, or one
  // without a right side.
  if (damaged_ || !inRule_ || rhs_ == Rhs::None) return;
  // Only the left register is checked here, and only in lexical and compound rules.
  if (header_.type != RuleKind::Phrase && left_.reg.number != 0) {
    malformed("Only X/Y0 allowed in lex rule paths\n");
    return;
  }
  const bool hasRight = rhs_ == Rhs::Path;
  // A *MULTIPLE* value builds no kernel value; such an equation is dropped.
  const std::optional<EquationGroup> group =
      rhs_ == Rhs::Multiple
          ? std::nullopt
          : classify(op_, rhs_, left_.reg.side, left_.reg.number == 0,
                     hasRight ? right_.reg.side : 'X', hasRight && right_.reg.number == 0);
  trace(groupText(group));
  // No group drops the equation silently; a register out of range marks the rule malformed.
  if (!group || !checkRegisters(*group)) return;

  RuleEquation eq;
  eq.group = *group;
  eq.op = builderOp(op_);
  eq.left.reg = left_.reg.number;
  eq.left.features = left_.features;
  switch (rhs_) {
    case Rhs::Path:
      eq.right = RightSide::Path;
      eq.rightPath.reg = right_.reg.number;
      // In the transfer register file the source registers follow Y0..Yt, so Xi becomes t + 1 + i:
      // with two target elements X1 becomes register 4.
      if (*group == EquationGroup::Transfer && right_.reg.side == 'X')
        eq.rightPath.reg += static_cast<unsigned>(header_.tgt.size()) + 1;
      eq.rightPath.features = right_.features;
      break;
    case Rhs::Value:
      eq.right = RightSide::Value;
      eq.value = value_;
      break;
    case Rhs::Defined:
      eq.right = RightSide::Defined;
      break;
    case Rhs::Undefined:
      eq.right = RightSide::Undefined;
      break;
    // Only Remove is left here: Multiple has no group and None returned earlier.
    default:
      eq.right = RightSide::Remove;
      break;
  }
  builder_.equation(eq);
}

// ---- blocks ----------------------------------------------------------------

void RuleReadState::beginBlock(BlockKind kind) {
  // open_ mirrors the nesting sent to the builder, so ends can be matched and unwinding can close
  // what a syntax error left open.
  open_.push_back(Open::Block);
  trace(kind == BlockKind::Or ? "Adding OR block\n" : "Adding EOR block\n");
  builder_.beginBlock(kind);
}

void RuleReadState::beginAlternative() {
  open_.push_back(Open::Alternative);
  builder_.beginAlternative();
}

void RuleReadState::endAlternative() {
  // An end that does not match the innermost open item is ignored, which keeps the builder's calls
  // properly nested.
  if (open_.empty() || open_.back() != Open::Alternative) return;
  open_.pop_back();
  builder_.endAlternative();
}

void RuleReadState::endBlock() {
  if (open_.empty() || open_.back() != Open::Block) return;
  open_.pop_back();
  builder_.endBlock();
}

void RuleReadState::unwindTo(std::size_t depth) {
  // Closes innermost first; each call pops one entry, so the loop ends.
  while (open_.size() > depth) {
    if (open_.back() == Open::Alternative)
      endAlternative();
    else
      endBlock();
  }
}

// ---- rule end --------------------------------------------------------------

void RuleReadState::endRule() {
  if (!inRule_) return;
  // Blocks left open by a syntax error are closed before the builder ends the rule.
  unwindTo(0);
  inRule_ = false;
  inEquation_ = false;
  if (malformed_) {
    // A malformed rule is reported here and still handed to the builder, as Malformed.
    builder_.diagnostic("**ERROR** ENTRY " + header_.ruleid + " WAS MALFORMED\n");
    builder_.endRule(RuleEnd::Malformed, specificity_);
    return;
  }
  builder_.endRule(RuleEnd::Complete, specificity_);
}

void RuleReadState::abandonRule() {
  if (!inRule_) return;
  unwindTo(0);
  inRule_ = false;
  inEquation_ = false;
  // A rule cut short before its header reached the builder gets no endRule, since it had no
  // beginRule.
  if (headerDone_) builder_.endRule(RuleEnd::Abandoned, specificity_);
}

// Run once the text ends, to close a rule the text left open.
void RuleReadState::finish() { abandonRule(); }

void RuleReadState::syntaxError(const std::string& text) {
  // The equation being read is marked so endEquation drops it; the message is reported either way.
  if (inEquation_) damaged_ = true;
  builder_.diagnostic(text + "\n");
}
