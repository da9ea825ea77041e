// Measuring a headless session: each run in a child process of its own (so
// that its peak memory is its own), in a scratch directory for the files it
// writes.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace bench {

struct ChildRun {
  bool ok = false;
  std::vector<double> values;  // what the work returned
  double peakRssMiB = 0;       // the child's peak resident set
};

// Runs `work` in a child in a fresh directory and returns what it gave back.
ChildRun InChild(const std::function<std::vector<double>()>& work);

double Median(std::vector<double> values);

// The key script of every form in turn, every field typed full, Enter at
// each prompt, then Esc.
std::string FiveForms();

}  // namespace bench
