#include "bench_run.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "expected.h"

namespace bench {

ChildRun InChild(const std::function<std::vector<double>()>& work) {
  std::string dir = (std::filesystem::temp_directory_path() / "zenobra-bench-XXXXXX").string();
  if (!mkdtemp(dir.data())) return {};
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return {};
  ChildRun run;
  const pid_t child = fork();
  if (child == 0) {
    close(pipeFds[0]);
    if (chdir(dir.c_str()) != 0) _exit(1);
    const std::vector<double> values = work();
    const ssize_t size = static_cast<ssize_t>(values.size() * sizeof(double));
    _exit(write(pipeFds[1], values.data(), values.size() * sizeof(double)) == size ? 0 : 1);
  }
  close(pipeFds[1]);
  double value;
  while (read(pipeFds[0], &value, sizeof value) == sizeof value) run.values.push_back(value);
  close(pipeFds[0]);
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  run.peakRssMiB = usage.ru_maxrss / 1024.0;
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
  return run;
}

std::string FiveForms() {
  std::string keys;
  for (int entry = 1; entry <= 5; ++entry) {
    if (entry > 1) keys += "<down>";
    keys += "<enter>";
    for (const expected::Field& field : expected::kForms[entry - 1].fields) {
      keys += std::string(field.maxLen, static_cast<char>('a' + entry)) + "<enter>";
    }
    keys += "<enter>";
  }
  return keys + "<esc>";
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace bench
