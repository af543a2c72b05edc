/*
 * Hands every argument after the program name to runCommandLine and returns its exit code.
 */
#include <iostream>
#include <string>
#include <vector>

#include "command_line.h"

int main(int argc, char** argv) {
    return pelora::account_service::runCommandLine(std::vector<std::string>(argv + 1, argv + argc),
                                                   std::cout, std::cerr);
}
