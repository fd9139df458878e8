/*
 * Hands the arguments after the program name to the check command and turns an escaping standard
 * exception into status 2.
 */
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "check_command.h"

int main(int argc, char** argv)
{
    try {
        const std::vector<std::string> arguments(argv + 1, argv + argc);
        return discon::runCheckCommand(arguments, std::cout, std::cerr);
    } catch (const std::exception& error) {
        std::cerr << "discon-check: " << error.what() << '\n';
        return 2;
    }
}
