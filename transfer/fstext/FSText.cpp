// transfer/fstext/FSText.cpp
#include "transfer/fstext/FSText.h"

#include <antlr/ANTLRException.hpp>
#include <exception>
#include <iostream>
#include <sstream>

#include "FStructLexer.hpp"
#include "FStructParser.hpp"

std::vector<UKernel::FStruc> readFSText(const std::string& text, bool debug) {
  return readFSText(text, debug, nullptr);
}

std::vector<UKernel::FStruc> readFSText(
    const std::string& text, bool debug,
    const std::function<std::string(const std::string&)>& casemap) {
  std::vector<UKernel::FStruc> fss;
  if (text.empty()) return fss;
  std::istringstream in(text);
  try {
    FStructLexer lexer(in);
    if (casemap) lexer.setCaseMap(casemap);
    FStructParser parser(lexer);
    parser.setFSS(&fss);
    parser.setDebug(debug);
    parser.fstructs();
  } catch (const antlr::ANTLRException& e) {
    // A token that broke off (an unfinished comment, quoted word or
    // keyword) ends the reading; the parser recovers from everything else.
    std::cerr << e.toString() << std::endl;
  } catch (const std::exception& e) {
    std::cerr << "feature structure text: " << e.what() << std::endl;
  }
  return fss;
}
