#include "transfer/RuleFileReader.h"

#include <antlr/ANTLRException.hpp>
#include <antlr/InputBuffer.hpp>
#include <cstdio>
#include <exception>
#include <istream>
#include <iterator>
#include <string>

#include "TransferGrammarLexer.hpp"
#include "TransferGrammarParser.hpp"
#include "transfer/RuleFileBuilder.h"
#include "transfer/RuleReadState.h"

namespace {

// The scanner's characters straight from text held in memory. The runtime's
// own buffer reads the stream a character at a time and queues every
// character it looks ahead at; here a look-ahead is an index into the text.
// The scanner never marks or rewinds, but both are kept working.
class TextInputBuffer : public antlr::InputBuffer {
 public:
  explicit TextInputBuffer(const std::string& text) : text_(text) {}

  int LA(unsigned int i) override {
    const std::size_t at = pos_ + i - 1;
    return at < text_.size() ? static_cast<unsigned char>(text_[at]) : EOF;
  }
  void consume() override {
    if (pos_ < text_.size()) ++pos_;
  }
  void fill(unsigned int) override {}
  int getChar() override {
    return pos_ < text_.size() ? static_cast<unsigned char>(text_[pos_++]) : EOF;
  }
  unsigned int mark() override {
    ++nMarkers;
    return static_cast<unsigned int>(pos_);
  }
  void rewind(unsigned int mark) override {
    pos_ = mark;
    if (nMarkers > 0) --nMarkers;
  }
  unsigned int entries() const override { return static_cast<unsigned int>(text_.size() - pos_); }
  void reset() override {
    InputBuffer::reset();
    pos_ = 0;
  }

 private:
  const std::string& text_;
  std::size_t pos_ = 0;
};

void readText(const std::string& text, RuleFileBuilder& builder, const std::string& name) {
  RuleReadState state(builder);
  try {
    TextInputBuffer input(text);
    TransferGrammarLexer lexer(input);
    lexer.setBuilder(&builder);
    lexer.setFilename(name);
    TransferGrammarParser parser(lexer);
    parser.setFilename(name);
    parser.setState(&state);
    parser.rules();
  } catch (const antlr::ANTLRException& e) {
    // Only stream failures get here; recognition errors are recovered inside.
    state.syntaxError(e.toString());
  } catch (const std::exception& e) {
    state.syntaxError(name + ": " + e.what());
  }
  state.finish();
}

}  // namespace

void readRuleFile(std::istream& in, RuleFileBuilder& builder, const std::string& name) {
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  readText(text, builder, name);
}

void readRuleText(const std::string& text, RuleFileBuilder& builder) {
  readText(text, builder, "");
}
