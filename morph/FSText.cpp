// morph/FSText.cpp
#include "morph/FSText.h"

#include <antlr/ANTLRException.hpp>
#include <exception>
#include <iostream>
#include <sstream>

#include "FStructLexer.hpp"
#include "FStructParser.hpp"

std::vector<UKernel::FStruc> readFSText(const std::string& text) {
  std::vector<UKernel::FStruc> fss;
  if (text.empty()) return fss;
  std::istringstream in(text);
  try {
    FStructLexer lexer(in);
    FStructParser parser(lexer);
    parser.setTransfer(nullptr);
    // fstructs appends each structure it parses to fss.
    parser.setFSS(&fss);
    parser.setDebug(false);
    parser.fstructs();
  } catch (const antlr::ANTLRException& e) {
    std::cerr << e.toString() << std::endl;
  } catch (const std::exception& e) {
    std::cerr << "feature structure text: " << e.what() << std::endl;
  }
  return fss;
}
