// transfer/engine/engineFSText.cpp
// Feature structures given as text.
#include <iostream>

#include "transfer/engine/TransferEngine.h"
#include "transfer/fstext/FSText.h"

// Empty text, or text that starts with a newline, gives no structures; any other text goes to the
// reader, which echoes when debug is set.
std::vector<UKernel::FStruc> TransferEngine::stringToFS(const std::string& text) {
  if (text.empty() || text[0] == '\n') return {};
  if (debug) std::cout << "Processing String to FS " << text << "\n";
  return readFSText(text, debug != 0);
}
