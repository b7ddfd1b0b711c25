// refinement/RefinementCases.cpp
// The refining action types. Until they are filled in, the loop's dispatch
// writes nothing for them.
#include "refinement/RefinementLoop.h"

void RefinementLoop::RefineAdd(InstanceValues&, ActionValues&, int) {}
void RefinementLoop::RefineEdit(InstanceValues&, ActionValues&) {}
void RefinementLoop::RefineDelete(InstanceValues&, ActionValues&) {}
void RefinementLoop::RefineChangeWordOrder(InstanceValues&, ActionValues&) {}
void RefinementLoop::RefineAddGrammar(InstanceValues&, ActionValues&) {}
void RefinementLoop::RefineEditGrammar(InstanceValues&, ActionValues&) {}
void RefinementLoop::RefineChangeWordOrderGrammar(InstanceValues&, ActionValues&) {}
