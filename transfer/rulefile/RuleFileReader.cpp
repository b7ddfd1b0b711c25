#include "transfer/rulefile/RuleFileReader.h"

#include <antlr/ANTLRException.hpp>
#include <antlr/CommonToken.hpp>
#include <antlr/InputBuffer.hpp>
#include <cstdio>
#include <exception>
#include <istream>
#include <string>
#include <vector>

#include "TransferGrammarLexer.hpp"
#include "TransferGrammarParser.hpp"
#include "transfer/rulefile/RuleFileBuilder.h"
#include "transfer/rulefile/RuleReadState.h"

namespace {

// The scanner's characters straight from text held in memory. The runtime's
// own buffer reads the stream a character at a time and queues every
// character it looks ahead at; here a look-ahead is an index into the text.
// The scanner never marks or rewinds, but both are kept working.
class TextInputBuffer final : public antlr::InputBuffer {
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

// A token whose memory is kept for the next token: a file yields a token
// every few characters. The parser's token buffer lets go of the tokens it
// has consumed a few thousand at a time, so that many blocks are kept.
class RecycledToken final : public antlr::CommonToken {
 public:
  static void* operator new(std::size_t size) {
    if (size == sizeof(RecycledToken) && !freeList().empty()) {
      void* p = freeList().back();
      freeList().pop_back();
      return p;
    }
    return ::operator new(size);
  }
  static void operator delete(void* p, std::size_t size) {
    if (size == sizeof(RecycledToken) && freeList().size() < kKept) {
      freeList().push_back(p);
      return;
    }
    ::operator delete(p);
  }
  static antlr::RefToken make() { return antlr::RefToken(new RecycledToken); }

 private:
  static constexpr std::size_t kKept = 8192;
  static std::vector<void*>& freeList() {
    // Per thread, so that readers on several threads never share it; the
    // blocks kept are released with the thread.
    thread_local struct List {
      std::vector<void*> blocks;
      ~List() {
        for (void* p : blocks) ::operator delete(p);
      }
    } list;
    return list.blocks;
  }
};

// The generated scanner with its look-ahead and consumption taken straight
// from the text: one call instead of the runtime's chain of virtual calls.
// Case-sensitive, as the generated scanner is, and keeping its line and
// column bookkeeping for the error reports.
class TextLexer final : public TransferGrammarLexer {
 public:
  explicit TextLexer(TextInputBuffer& input) : TransferGrammarLexer(input), input_(input) {
    setTokenObjectFactory(&RecycledToken::make);
  }

  int LA(unsigned int i) override { return input_.LA(i); }
  void consume() override {
    if (inputState->guessing == 0) {
      const int c = input_.LA(1);
      if (saveConsumedInput) text += static_cast<char>(c);
      if (c == '\t')
        tab();
      else
        inputState->column++;
    }
    input_.consume();
  }

 private:
  TextInputBuffer& input_;
};

void readText(const std::string& text, RuleFileBuilder& builder, const std::string& name) {
  RuleReadState state(builder);
  try {
    TextInputBuffer input(text);
    TextLexer lexer(input);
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

std::string readStreamText(std::istream& in) {
  // Read in large blocks to the end. The size a stream tells is not trusted:
  // a directory opened as a file tells a huge one and gives nothing.
  constexpr std::size_t kBlock = 1 << 16;
  std::string text;
  for (;;) {
    const std::size_t kept = text.size();
    text.resize(kept + kBlock);
    in.read(&text[kept], static_cast<std::streamsize>(kBlock));
    const std::size_t got = static_cast<std::size_t>(in.gcount());
    text.resize(kept + got);
    if (got < kBlock) return text;
  }
}

void readRuleFile(std::istream& in, RuleFileBuilder& builder, const std::string& name) {
  readText(readStreamText(in), builder, name);
}

void readRuleText(const std::string& text, RuleFileBuilder& builder) {
  readText(text, builder, "");
}

void readRuleText(const std::string& text, RuleFileBuilder& builder, const std::string& name) {
  readText(text, builder, name);
}
