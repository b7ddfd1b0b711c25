// tests/fuzz/trfgrammar/RuleFileReaderFuzz.cpp
// Any bytes must read without a crash, a hang or a broken builder protocol.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "transfer/rulefile/RuleFileBuilder.h"
#include "transfer/rulefile/RuleFileReader.h"

namespace {

// Checks the nesting of builder calls and aborts on a violation.
class CheckingBuilder : public RuleFileBuilder {
 public:
  // Case is left as the input has it, and every rule gets index 0, so the reader is exercised
  // without any lexicon or numbering logic behind it.
  std::string normalizeCase(const std::string& text) override { return text; }
  bool debugOn() const override { return debug_; }
  bool engineDebugOn() const override { return true; }
  int nextRuleIndex(const std::string&) override { return 0; }
  // Each directive flips debug_, which debugOn() reports back, so a second directive turns
  // debugging off again; a directive inside a rule aborts.
  void debugDirective() override {
    check(!inRule_);
    debug_ = !debug_;
  }
  void openClass(const std::string&) override { check(!inRule_); }
  void topNode(const std::string&) override { check(!inRule_); }
  // Rules must not nest; the header's source and target element counts are kept until endRule so
  // that alignments and equation registers can be checked against them.
  void beginRule(const RuleHeader& h) override {
    check(!inRule_);
    inRule_ = true;
    src_ = h.src.size();
    tgt_ = h.tgt.size();
  }
  // Alignment positions count from 1: with 2 source and 3 target elements, s must be 1 or 2 and t
  // 1 to 3, and a 0 on either side aborts.
  void alignment(unsigned s, unsigned t) override {
    check(inRule_ && s >= 1 && s <= src_ && t >= 1 && t <= tgt_);
  }
  void score(double) override { check(inRule_); }
  void equation(const RuleEquation& eq) override {
    check(inRule_);
    // Every register must exist in the group's register file.
    const std::size_t limit = eq.group == EquationGroup::Parse      ? src_
                              : eq.group == EquationGroup::Transfer ? tgt_ + 1 + src_
                                                                    : tgt_;
    // With 3 source and 2 target elements, a Parse equation may use registers up to 3, a Transfer
    // one up to 2 + 1 + 3 = 6, and any other group up to 2.
    check(eq.left.reg <= limit);
    if (eq.right == RightSide::Path) check(eq.rightPath.reg <= limit);
  }
  // open_ is a stack of 'B' for a block and 'A' for an alternative; a block may open directly in
  // the rule or inside an alternative, never directly inside another block.
  void beginBlock(BlockKind) override {
    check(inRule_ && (open_.empty() || open_.back() == 'A'));
    open_ += 'B';
  }
  // An alternative may open only directly inside a block.
  void beginAlternative() override {
    check(!open_.empty() && open_.back() == 'B');
    open_ += 'A';
  }
  void endAlternative() override {
    check(!open_.empty() && open_.back() == 'A');
    open_.pop_back();
  }
  void endBlock() override {
    check(!open_.empty() && open_.back() == 'B');
    open_.pop_back();
  }
  // The rule may end only after every block and alternative is closed; clearing inRule_ lets the
  // next beginRule pass.
  void endRule(RuleEnd, float) override {
    check(inRule_ && open_.empty());
    inRule_ = false;
  }
  // Each diagnostic must be non-empty and end in a line end.
  void diagnostic(const std::string& text) override { check(!text.empty() && text.back() == '\n'); }
  void trace(const std::string&) override {}

 private:
  // Aborting turns a protocol violation into a crash, which the fuzzer reports with the input that
  // caused it.
  static void check(bool ok) {
    if (!ok) std::abort();
  }
  bool debug_ = false;
  bool inRule_ = false;
  std::size_t src_ = 0, tgt_ = 0;
  std::string open_;
};

}  // namespace

// A fresh builder for each input keeps debug and nesting state from leaking between runs; the
// string is built with an explicit size, so zero bytes in the input are kept.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CheckingBuilder builder;
  readRuleText(std::string(reinterpret_cast<const char*>(data), size), builder);
  return 0;
}
