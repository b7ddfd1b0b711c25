// bridge/EngineTranslatePending.cpp
// Stand-ins for the engine's translation entry points, linked only while the
// engine does not define them (see CMakeLists.txt). They find nothing and say
// so on the error stream.
#include <iostream>

#include "transfer/transfer.h"

namespace {

void Pending() { std::cerr << "The transfer engine of this build cannot translate yet.\n"; }

}  // namespace

int TransferEngine::translate(const std::string&, std::vector<std::string>& translations,
                              std::vector<std::string>& traces) {
  translations.clear();
  traces.clear();
  Pending();
  return 0;
}

std::string TransferEngine::bestpartial() { return ""; }

int TransferEngine::translatefile(const std::string&, const std::string&,
                                  std::vector<std::string>& translations) {
  translations.clear();
  Pending();
  return 0;
}
