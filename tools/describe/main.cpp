/*
 * Runs the describe command on the arguments after the program name; a std::exception that escapes
 * it is printed and gives exit code 2.
 */
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "describe_command.h"

int main(int argc, char** argv)
{
    try {
        const std::vector<std::string> arguments(argv + 1, argv + argc);
        return discon::describe::runDescribeCommand(arguments, std::cout, std::cerr);
    } catch (const std::exception& error) {
        std::cerr << "discon-describe: " << error.what() << '\n';
        return 2;
    }
}
