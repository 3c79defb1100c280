// The golden scenarios: the answers and argument of a run and what an
// independent model of the program says the run writes.
#pragma once

#include <string>
#include <vector>

namespace kestor::e2e {

struct Golden {
  std::string name;
  std::string answers;            ///< standard input of the run
  std::vector<std::string> args;  ///< the command-line argument, if any
  std::string out;                ///< standard output of a run without a terminal
  std::string plan;               ///< the plan report's bytes
  std::string detail;             ///< the detail report's bytes
  std::string plan_name;
  std::string detail_name;
};

/// The names of the scenario directories, sorted; none when there are none.
std::vector<std::string> golden_names();

/// Loads scenario `name`; a missing file of it throws.
Golden load_golden(const std::string& name);

}  // namespace kestor::e2e
