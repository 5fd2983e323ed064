#include <iostream>
#include <string>
#include <vector>

#include "CtlTool.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  ctl::CCtlTool tool(std::cout, std::cerr);
  return tool.Run(args);
}
