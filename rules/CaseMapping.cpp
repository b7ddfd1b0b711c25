// rules/CaseMapping.cpp
#include "rules/CaseMapping.h"

#include <cctype>

std::string ByteUpperCase(std::string text) {
  // The byte is cast to unsigned char first, because toupper on a negative char value is
  // undefined.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}
