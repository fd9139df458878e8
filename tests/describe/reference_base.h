#pragma once

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace discon::describe {

// examples/vorn5mw.yaml without what the OpenFAST model gives (air_density, rotor, drivetrain): its name,
// operation, limits and controller, as a base description holds them.
inline std::string referenceBaseText(const std::string& examplesFolder)
{
    std::ifstream file(examplesFolder + "/vorn5mw.yaml", std::ios::binary);
    std::istringstream lines(std::string{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()});
    std::string base;
    bool keep = true;
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line[0] != ' ' && line[0] != '#') {
            const std::string key = line.substr(0, line.find(':'));
            keep = key != "air_density" && key != "rotor" && key != "drivetrain";
        }
        if (keep) {
            base += line + "\n";
        }
    }
    return base;
}

}  // namespace discon::describe
