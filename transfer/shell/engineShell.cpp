// transfer/shell/engineShell.cpp
// transfer-engine: the engine driven by hand or by a script. An optional
// initialisation file runs first; then each line of standard input is one
// engine command (a line that is no command is a sentence to translate).
#include <unistd.h>

#include <iostream>
#include <string>

#include "transfer/engine/TransferEngine.h"

namespace {

const char* const kUsage =
    "Usage: transfer-engine [INITFILE]\n"
    "Runs the transfer engine's command language. INITFILE, when given, is run\n"
    "first, one command per line. Then every line of standard input is a command;\n"
    "a line that is not a command is translated as a sentence. The session ends at\n"
    "the end of the input or with quit, exit or q. The command help lists the\n"
    "commands.\n"
    "  -h, --help   show this text and exit\n";

}  // namespace

int main(int argc, char** argv) {
  std::string initfile;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      std::cout << kUsage;
      return 0;
    }
    if (arg.size() > 1 && arg[0] == '-') {
      std::cerr << "transfer-engine: unknown option " << arg << "\n" << kUsage;
      return 2;
    }
    if (!initfile.empty()) {
      std::cerr << "transfer-engine: more than one initialisation file\n" << kUsage;
      return 2;
    }
    initfile = arg;
  }

  TransferEngine engine;
  if (!initfile.empty()) engine.initFromFile(initfile);
  // A prompt only for a person at a terminal: piped sessions give exactly
  // the engine's output.
  const bool interactive = isatty(STDIN_FILENO) != 0;
  for (std::string line;;) {
    if (interactive) std::cout << "> " << std::flush;
    if (!std::getline(std::cin, line)) break;
    engine.processCommand(line);
  }
  if (interactive) std::cout << std::endl;
  return 0;
}
