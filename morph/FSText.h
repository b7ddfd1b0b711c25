// morph/FSText.h
// Feature-structure text read into structures.
#pragma once

#include <string>
#include <vector>

#include "kernel/fStruc.h"

// The structures of `text` in order; none for an empty text. Syntax errors
// are reported on the error stream; the structures read before one stay.
std::vector<UKernel::FStruc> readFSText(const std::string& text);
