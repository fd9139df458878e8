/*
 * Passes the command line without the program's name to runDeckCommand; an exception that reaches
 * main is printed and ends with status 2.
 */
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "deck_command.h"

int main(int argc, char** argv)
{
    try {
        const std::vector<std::string> arguments(argv + 1, argv + argc);
        return discon::deck::runDeckCommand(arguments, std::cout, std::cerr);
    } catch (const std::exception& error) {
        std::cerr << "discon-openfast: " << error.what() << '\n';
        return 2;
    }
}
