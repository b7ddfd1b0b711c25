// transfer/engine/TranslationObserver.h
#pragma once

#include <string>

#include "kernel/fsRegs.h"

struct Constituent;
class TRule;

// Told where one translation fails, as the pipeline goes: the rules whose
// equations fail, rules refused by the fail list or a one-time filter,
// words looked up as unknown and target leaves left without a word. The
// engine calls it only while `TransferEngine::observer` is set (the
// `whytrans` explanation sets it for one translation); an observer only
// records and changes nothing.
class TranslationObserver {
 public:
  enum class Stage { Parse, Transfer, Generation, LexicalTransfer, Constraint, Fill };

  virtual ~TranslationObserver() = default;

  // The equations of `stage` of `rule` failed over source words start to
  // end - 1 (-1 and -1 for target-side stages). `regs` are the registers
  // they ran on: before the run, or as the failed run left them.
  virtual void equationsFailed(Stage stage, const TRule& rule, int start, int end,
                               const UKernel::FSRegisters& regs) = 0;
  // `rule` was refused over source words start to end - 1: it is on the
  // fail list (`allowedIndex` -1), or a one-time filter allows only
  // `allowedIndex` for its name. `lexical`: refused as a target word.
  virtual void ruleRefused(const TRule& rule, int start, int end, int allowedIndex,
                           bool lexical) = 0;
  // Word `wordindex` (from 0) was looked up as unknown; the entries the
  // unknown-word policy made for it are the rules from number `firstRule` on.
  virtual void unknownWord(const std::string& word, int wordindex, unsigned firstRule) = 0;
  // A target leaf got no candidate word, so its transfer tree failed.
  virtual void leafWithoutWord(const Constituent& leaf) = 0;
};
