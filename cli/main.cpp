#include "cli/cmd/root.hpp"
#include "cli/startup.hpp"

int main(int argc, char** argv) {
  orsolan::cli::startUp();
  orsolan::cli::cmd::Execute(argc, argv);
  return 0;
}
