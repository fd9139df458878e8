/*
 * Builds the whole table in memory, then sends it to standard output.
 */
#include <cstdio>
#include <string>

#include "vorn5mw_table.h"

// Writes examples/vorn5mw-cp.txt: discon-vorn5mw-table > examples/vorn5mw-cp.txt
int main()
{
    const std::string text = discon::turbine::vorn5mwTableText();
    // A short write gives exit status 1.
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() ? 0 : 1;
}
