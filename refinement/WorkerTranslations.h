// refinement/WorkerTranslations.h
// Translating many sentences in processes forked from this one. A worker
// shares the engine copy-on-write: whatever a translation changes in the
// engine (unknown words it enters, its chart) stays in the worker and never
// reaches this process's engine.
#pragma once

#include <string>
#include <vector>

class DavuEngine;

struct WorkerTranslation {
  bool done = false;  // false when the worker ended without giving it
  std::vector<std::string> translations;
  std::vector<std::string> traces;
};

// Translates every sentence with `engine` in up to `workers` processes, each
// taking one run of consecutive sentences (a small batch goes to one
// worker); the results come back in the order of the sentences. A worker
// that dies loses only the sentence it was on: the rest of its run is
// translated by another. The workers write nothing to this process's
// standard output or error stream. Flushes both streams before forking.
std::vector<WorkerTranslation> TranslateInWorkers(DavuEngine& engine,
                                                  const std::vector<std::string>& sentences,
                                                  int workers);

// The number of workers to use: REFINE_CHECK_WORKERS when it is set to a
// number from 1 to 64, else the number of processors online (1 to 4).
int DefaultWorkerCount();
