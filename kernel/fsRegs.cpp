// kernel/fsRegs.cpp
#include "kernel/fsRegs.h"

#include <algorithm>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "kernel/indent.h"

namespace UKernel {

// ---- FSIdxSet ----

void FSIdxSet::insert(unsigned i) {
  // idx is kept sorted and free of duplicates; lower_bound finds where i belongs, and i is
  // inserted only when it is not already there.
  auto at = std::lower_bound(idx.begin(), idx.end(), i);
  if (at == idx.end() || *at != i) idx.insert(at, i);
}

// The binary search is correct only because insert and += keep idx sorted.
bool FSIdxSet::contains(unsigned i) const { return std::binary_search(idx.begin(), idx.end(), i); }

FSIdxSet& FSIdxSet::operator+=(const FSIdxSet& other) {
  if (other.idx.empty()) return *this;
  std::vector<unsigned> both;
  both.reserve(idx.size() + other.idx.size());
  // Both inputs are sorted and free of duplicates, so set_union yields a sorted result in which a
  // shared index appears once. For example, {1,3} += {2,3} gives {1,2,3}.
  std::set_union(idx.begin(), idx.end(), other.idx.begin(), other.idx.end(),
                 std::back_inserter(both));
  idx.swap(both);
  return *this;
}

// ---- FSRegisters ----

namespace {

// X0, X1, ... interned once: registers are made for every rule tried.
const Symbol& registerName(size_t i) {
  // Names are made on demand up to index i and kept for the whole process, so each Xi is built
  // only once.
  static std::vector<Symbol> names;
  while (names.size() <= i) names.emplace_back("X" + std::to_string(names.size()));
  return names[i];
}

std::unique_ptr<FStruc> newRegister(size_t i) { return std::make_unique<FStruc>(registerName(i)); }

}  // namespace

FSRegisters::FSRegisters(const FSRegisters& other) { copy(other, other.size()); }

FSRegisters& FSRegisters::operator=(const FSRegisters& other) {
  if (this != &other) {
    // The copy is built in full before anything in this file is replaced, so a copy that throws
    // leaves this file unchanged.
    FSRegisters tmp(other);
    *this = std::move(tmp);
  }
  return *this;
}

FSRegisters::~FSRegisters() = default;

void FSRegisters::resize(size_t n) {
  size_t old = size();
  // Shrinking destroys the structures this file owns beyond n.
  if (n < old) {
    regs.resize(n);
    fsList.resize(n);
    return;
  }
  regs.reserve(n);
  fsList.reserve(n);
  for (size_t i = old; i < n; ++i) {
    fsList.push_back(newRegister(i));
    regs.push_back(fsList.back().get());
  }
}

FStruc& FSRegisters::operator[](size_t i) {
  assert(i < regs.size() && "register beyond the register file");
  // A null fsList entry means regs[i] still points into another file's structure, as set up by
  // viewOf. The first non-const access makes a private copy, so the base file is never changed
  // through this one.
  if (!fsList[i]) {
    // First write to a register of the base file: take a copy of it.
    fsList[i] = std::make_unique<FStruc>(*regs[i]);
    regs[i] = fsList[i].get();
  }
  return *fsList[i];
}

void FSRegisters::copy(const FSRegisters& other, size_t n) {
  if (n > size()) resize(n);
  // After any resize, copying a file into itself has nothing more to do.
  if (&other == this) return;
  for (size_t i = 0; i < n; ++i) {
    if (i < other.size()) {
      // Each register gets its own copy. Registers beyond other's size are reset to an empty
      // register with the usual Xi name.
      put(i, FStruc(other[i]));
    } else {
      put(i, FStruc(registerName(i)));
    }
  }
}

FSRegisters FSRegisters::viewOf(const FSRegisters& base) {
  FSRegisters view;
  // The view shares the base's structures and owns none of them, so the base must outlive every
  // read made through the view.
  view.regs = base.regs;
  view.fsList.resize(base.size());
  return view;
}

void FSRegisters::put(size_t i, FStruc&& fs) {
  // An owned register is overwritten in place. A shared one gets its own structure, which detaches
  // it from the base.
  if (fsList[i]) {
    *fsList[i] = std::move(fs);
  } else {
    fsList[i] = std::make_unique<FStruc>(std::move(fs));
    regs[i] = fsList[i].get();
  }
}

std::ostream& operator<<(std::ostream& os, const FSRegisters& regs) {
  for (size_t i = 0; i < regs.size(); ++i) {
    if (i) Toolbox::newline(os);
    // The name prefix is added here only when the indented form, which prints its own prefix, is
    // off.
    if (!FStruc::indentPrint) os << regs[i].readName() << ": ";
    os << regs[i];
  }
  return os;
}

}  // namespace UKernel
